/*
 * A small modal dialog asks for one line of text, with a label, an edit box and a confirm and
 * cancel row, and ask() builds it, positions it, runs it and hands back the typed text.
 */
#include "dlgeditcurlist.h"

#include "app/dispformpos.h"
#include "app/uiservices.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TDLGeditCurList::TDLGeditCurList(QWidget* parent)
    : QDialog(parent)
    , m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TDLGeditCurList"));
    setWindowTitle(QStringLiteral("批量修改当前列"));
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_edit->setMinimumWidth(260);
    auto* label = new QLabel(QStringLiteral("请输入要填写的字段值："), this);
    label->setObjectName(QStringLiteral("Label1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(UiServices::dialogButtonRow(this, QStringLiteral("确定"), QStringLiteral("取消")));
}

QString TDLGeditCurList::ask(QWidget* parent)
{
    TDLGeditCurList dlg(parent);
    DispFormPos(&dlg, 1);
    // A confirmed dialog with an empty box and a cancelled one both return an empty string, so a
    // caller cannot tell them apart.
    return dlg.exec() == QDialog::Accepted ? dlg.m_edit->text() : QString();
}
