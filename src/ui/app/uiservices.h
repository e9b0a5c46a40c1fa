#pragma once

#include "data/sqlparams.h"

#include <QString>

class QComboBox;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// Small helpers windows share on top of the data module's services.
namespace UiServices {
// Fills the combo box's items through the look-up service, in the windows' context. The items are
// replaced only when the statement ran; the typed text of an editable box stays.
bool fillCombo(QComboBox* box, const QString& sql, const SqlParams& params = {}, bool keepText = true);
// The right-aligned button row of a small dialog: an accepting button (btnOK, the
// default) and a rejecting one, wired to the dialog's accept() and reject().
QHBoxLayout* dialogButtonRow(QDialog* dialog, const QString& okText, const QString& cancelText,
    const QString& cancelName = QStringLiteral("btnCancel"));
// The right-aligned "确定" (btnOK) and "关闭" (btnClose) row of a maintenance
// window: 确定 is left to the caller and is no default (Enter in a box must not
// start the work), 关闭 rejects the dialog. *ok receives the 确定 button.
QHBoxLayout* workButtonRow(QDialog* dialog, QPushButton** ok);
// A text-only tool-bar button of the document and report windows.
QToolButton* textToolButton(QWidget* parent, const char* objectName, const QString& text);
// The sunken vertical line between groups of such buttons.
QFrame* toolBarSeparator(QWidget* parent);
// A right-aligned caption in front of a box.
QLabel* boxLabel(const QString& text, QWidget* parent);
} // namespace UiServices
