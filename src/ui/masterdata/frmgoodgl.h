/*
 * Declares the goods list window, a TMasterListBase whose left panel is a category tree. The base
 * class calls the protected overrides to build its panels, get the list's SQL and parameters, make
 * the editor and delete rows. m_categories holds the loaded category nodes, and m_items maps each
 * node index to its tree item.
 */
#pragma once

#include "masterdata/categorytree.h"
#include "masterdata/goodsservice.h"
#include "masterlistbase.h"

#include <QHash>

class QTreeWidget;
class QTreeWidgetItem;

// "货品资料管理": the goods list with its category tree.
class TFrmGoodGl : public TMasterListBase
{
    Q_OBJECT
public:
    explicit TFrmGoodGl(QWidget* parent = nullptr);

    static QString gridKey() { return QStringLiteral("goodgl"); }

    QTreeWidget* tree() const { return m_tree; }
    QCheckBox* includeDisabled() const { return disabledBox(); }
    const CategoryTree& categories() const { return m_categories; }
    // QHash::value gives nullptr for a node index that has no item in m_items.
    QTreeWidgetItem* itemOf(int node) const { return m_items.value(node); }
    // The list's current filter (what the next search runs).
    GoodsFilter filter() const;

    void changeSelectedCategory();

protected:
    QWidget* buildLeftPanel() override;
    QWidget* buildSearchLead() override;
    bool listStatement(QString& sql, SqlParams& params) const override;
    QString listGridKey() const override { return gridKey(); }
    QString templateName() const override;
    QString exportName() const override { return QStringLiteral("货品资料"); }
    std::unique_ptr<QDialog> makeEditor(bool editCurrent) override;
    bool mayDelete(const QSqlRecord& row) override;
    QString deleteQuestion(const QSqlRecord& row) const override;
    ServiceResult removeRecord(const QSqlRecord& row) override;

private:
    void loadTree();
    void applyFormats();

    CategoryTree m_categories;
    // Keyed by category node index. It must be refilled whenever the tree widget's items are
    // rebuilt.
    QHash<int, QTreeWidgetItem*> m_items;
    QTreeWidget* m_tree = nullptr;
    QToolButton* m_toggleTree = nullptr;
};
