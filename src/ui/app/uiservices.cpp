/*
 * Small builders shared by windows. One fills a combo box from a look-up statement run in the
 * current AppContext. The others create button rows, text tool buttons, separators and
 * right-aligned captions. The widgets are parented to the given dialog or parent. The returned
 * QHBoxLayouts have no parent, so the caller has to add them to a layout of its own.
 */
#include "uiservices.h"

#include "app/appcontext.h"
#include "masterdata/lookupservice.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace UiServices {
bool fillCombo(QComboBox* box, const QString& sql, const SqlParams& params, bool keepText)
{
    // A null box fails at once, before any statement runs.
    if (!box)
        return false;
    QStringList items;
    // When the statement fails, the box keeps its old items and false is returned.
    if (!LookupService::statementNames(AppContext::current(), sql, params, items))
        return false;
    // The text is read before clear(), which would empty it.
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    // An editable box gets its old text back even if it is not among the new items. A non-editable
    // one selects the matching item, or no item when findText returns -1.
    if (keepText && box->isEditable())
        box->setEditText(text);
    else if (keepText)
        box->setCurrentIndex(box->findText(text));
    return true;
}

QHBoxLayout* dialogButtonRow(
    QDialog* dialog, const QString& okText, const QString& cancelText, const QString& cancelName)
{
    auto* ok = new QPushButton(okText, dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK is pressed by Enter anywhere in the dialog.
    ok->setDefault(true);
    auto* cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(cancelName);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

QHBoxLayout* workButtonRow(QDialog* dialog, QPushButton** ok)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    *ok = new QPushButton(QStringLiteral("确定"), dialog);
    (*ok)->setObjectName(QStringLiteral("btnOK"));
    auto* close = new QPushButton(QStringLiteral("关闭"), dialog);
    close->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {*ok, close}) {
        // With autoDefault off, neither button becomes the default when it gets the focus, so
        // Enter in a box presses no button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}

QToolButton* textToolButton(QWidget* parent, const char* objectName, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Auto-raise keeps the button flat until the pointer is over it; the 44 px minimum keeps short
    // captions from making tiny buttons.
    b->setAutoRaise(true);
    b->setMinimumWidth(44);
    return b;
}

QFrame* toolBarSeparator(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::VLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

QLabel* boxLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace UiServices
