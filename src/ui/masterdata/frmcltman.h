/*
 * Declares the partner list window. setKind chooses clients or suppliers, which fixes the grid
 * key, title and left list. The protected overrides feed TMasterListBase its statement, editor and
 * delete steps. The left-panel accessors and fillLeftList are public so callers can reach the
 * panel directly.
 */
#pragma once

#include "masterdata/partnerservice.h"
#include "masterlistbase.h"

class QComboBox;
class QMenu;
class QTableWidget;

// "客户资料管理" / "供应商资料管理": one list window for both partner kinds.
class TfrmCltMan : public TMasterListBase
{
    Q_OBJECT
public:
    explicit TfrmCltMan(QWidget* parent = nullptr);

    // Grid layouts and pop-up menu settings are stored per kind under these keys; any kind other
    // than Client gets the supplier key.
    static QString gridKey(int kind)
    {
        return kind == PartnerService::Client ? QStringLiteral("cltman") : QStringLiteral("supman");
    }

    // Switches the window to clients (1) or suppliers (0) and searches.
    void setKind(int kind);
    int kind() const { return m_kind; }

    QTableWidget* leftList() const { return m_left; }
    QComboBox* leftKind() const { return m_leftKind; }
    QCheckBox* includeDisabled() const { return disabledBox(); }

    void fillLeftList();

protected:
    QWidget* buildLeftPanel() override;
    bool listStatement(QString& sql, SqlParams& params) const override;
    QString listGridKey() const override { return gridKey(m_kind); }
    QString templateName() const override;
    QString exportName() const override;
    std::unique_ptr<QDialog> makeEditor(bool editCurrent) override;
    QString deleteQuestion(const QSqlRecord& row) const override;
    ServiceResult removeRecord(const QSqlRecord& row) override;

private:
    PartnerLeftFilter leftFilter() const;

    // -1 until setKind runs; listStatement refuses to build a statement while it is negative.
    int m_kind = -1;
    QTableWidget* m_left = nullptr;
    QComboBox* m_leftKind = nullptr;
    QWidget* m_refresh = nullptr;
    // Cleared by fillLeftList while it rebuilds the rows.
    bool m_reactToLeft = true;
    // Deleted and replaced on each setKind.
    QMenu* m_menu = nullptr;
};
