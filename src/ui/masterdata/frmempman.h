/*
 * Declares the employee list window on top of TMasterListBase. It adds a search-choice combo box
 * and a menu, and overrides the base's hooks: list query, grid key, print template, export name,
 * editor creation, delete question and removal, plus the show and event-filter handling.
 */
#pragma once

#include "masterlistbase.h"

class QComboBox;
class QMenu;

// "员工资料管理": the employee list.
class TfrmEmpMan : public TMasterListBase
{
    Q_OBJECT
public:
    explicit TfrmEmpMan(QWidget* parent = nullptr);

    QComboBox* searchChoice() const { return m_choice; }
    // The leaving-staff box is the base class's disabled box under another accessor name.
    QCheckBox* includeLeft() const { return disabledBox(); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* buildSearchChoice() override;
    void searchTypeChanged(int item) override;
    bool listStatement(QString& sql, SqlParams& params) const override;
    QString listGridKey() const override;
    QString templateName() const override;
    QString exportName() const override { return QStringLiteral("员工资料"); }
    std::unique_ptr<QDialog> makeEditor(bool editCurrent) override;
    QString deleteQuestion(const QSqlRecord& row) const override;
    ServiceResult removeRecord(const QSqlRecord& row) override;

private:
    QComboBox* m_choice = nullptr;
    QMenu* m_menu = nullptr;
};
