#pragma once

#include <QDialog>

class CheckListBox;

// Picks the depots an operator may see. The caller sets the title.
class TDLGselectDepotSTR : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGselectDepotSTR(QWidget* parent = nullptr);

    // Fills the list and ticks the depots of the stored list `current` (by exact name).
    void setItems(const QStringList& depots, const QString& current);
    // The stored list of the ticked depots, 'A','B'; empty when none is ticked.
    QString result() const;
    CheckListBox* itemList() const { return clbItemList; }

    // Runs the picker on the code list's depots: the new list on "确定", the
    // current one unchanged on "取消" or when there is no depot to choose.
    static QString pick(QWidget* parent, const QString& current);

    static QString title() { return QStringLiteral("仓库选择 "); }
    static QString noItemsText() { return QStringLiteral("没有项目选择！"); }

private:
    CheckListBox* clbItemList;
};
