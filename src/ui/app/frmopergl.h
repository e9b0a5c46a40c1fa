#pragma once

#include <QDialog>

class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TFrmLimitGl;

// Operators and roles: the lists " 用户列表 " and " 角色列表 " with new, edit and
// (for the built-in administrator only) delete.
class TFrmOperGl : public QDialog
{
    Q_OBJECT
public:
    enum Page { OperatorPage = 0, RolePage = 1 };

    explicit TFrmOperGl(QWidget* parent = nullptr);

    Page currentPage() const;
    void setCurrentPage(Page page);
    // Refills both lists.
    void refresh();

    static QString hintText()
    {
        return QStringLiteral(
            "增加用户权限时，应该先增加角色(指的是同一类权限的用户)，然后在选择用户所属的角色，就可以了");
    }
    static QString selectRowText() { return QStringLiteral("请选择要修改的行！"); }
    static QString rowGoneText() { return QStringLiteral("所选的行已被删除，请重新选择！"); }
    static QString deleteOperatorQuestion(const QString& name)
    {
        return QStringLiteral("真的要删除当前用户") + name + QStringLiteral("吗？");
    }
    static QString deleteRoleQuestion(const QString& name)
    {
        return QStringLiteral("真的要删除当前角色") + name + QStringLiteral("吗？");
    }

public slots:
    void btnAddClick();
    void btnEditClick();
    void btnDelClick();

private:
    void fillOperators();
    void fillRoles();
    QTreeWidget* currentList() const;
    // Runs the editor, refilling the lists after each save.
    void runEditor(TFrmLimitGl* editor);

    QTabWidget* PageControl1;
    QTreeWidget* lvOperList;
    QTreeWidget* lvPartList;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDel;
    QMenu* pmList;
};
