#pragma once

#include "app/operatorservice.h"

#include <QDialog>

class CheckListBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// The editor of the operators window: an operator ("用户权限") or a role with its
// rights ("角色权限"), new or stored.
class TFrmLimitGl : public QDialog
{
    Q_OBJECT
public:
    enum Use { OperatorUse, RoleUse };

    // Opens in new use; openOperator()/openRole() switch to edit use.
    explicit TFrmLimitGl(Use use, QWidget* parent = nullptr);

    Use use() const { return m_use; }
    bool editUse() const { return m_editId != 0; }
    // Reads the stored operator or role into the boxes.
    OperatorService::LoadResult openOperator(const QString& code);
    OperatorService::LoadResult openRole(const QString& code);
    // The code saved in edit use (trimmed); empty otherwise.
    QString savedCode() const { return m_savedCode; }

    static QString hintText()
    {
        return QStringLiteral("角色指的是权限级别，对于增加的操作员，必须选择角色才可以给他分配操作权限");
    }
    static QString passwordUnchangedHint() { return QStringLiteral("不更改密码请留空"); }

signals:
    // After every save, so the operators window can refill its lists.
    void saved(const QString& code);

public slots:
    // "保存": true when saved. Edit use then closes; new use empties the boxes for the next one.
    bool btnSaveClick();
    // The depot button: runs the depot picker on the depot box.
    void pickDepots();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildOperatorPage();
    void buildRolePages();
    void resetOperator();
    void resetRole();
    void fillRoles(const QString& keep);
    void setDepotChoice(int choice);
    void lockCode(QLineEdit* code);
    bool saveOperator();
    bool saveRole();

    Use m_use;
    qint64 m_editId = 0;
    bool m_rightsLoadFailed = false;
    QString m_savedCode;
    QTabWidget* PageControl1 = nullptr;
    QCheckBox* cbFlag = nullptr;
    // Operator use.
    QLineEdit* edtCode = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtPassWord = nullptr;
    QComboBox* cbbPart = nullptr;
    QPlainTextEdit* Mem1 = nullptr;
    QCheckBox* m_rights[9] = {};
    QButtonGroup* rgCKflag = nullptr;
    QWidget* m_depotRow = nullptr;
    QLineEdit* cbeDepot = nullptr;
    // Role use.
    QLineEdit* edtPartCode = nullptr;
    QLineEdit* edtPartName = nullptr;
    QPlainTextEdit* Mem2 = nullptr;
    CheckListBox* clbPartLimit = nullptr;
};
