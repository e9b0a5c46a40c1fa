#pragma once

#include "data/sqlparams.h"

#include <QString>

class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

// Small helpers windows share on top of the data module's services.
namespace UiServices {
// Fills the combo box's items through the list-filling service. The items are
// replaced only when the statement ran; the typed text of an editable box stays.
bool fillCombo(QComboBox* box, const QString& sql, const SqlParams& params = {}, bool keepText = true);
// The right-aligned button row of a small dialog: an accepting button (btnOK, the
// default) and a rejecting one, wired to the dialog's accept() and reject().
QHBoxLayout* dialogButtonRow(QDialog* dialog, const QString& okText, const QString& cancelText,
    const QString& cancelName = QStringLiteral("btnCancel"));
// A text-only tool-bar button of the document and report windows.
QToolButton* textToolButton(QWidget* parent, const char* objectName, const QString& text);
// A right-aligned caption in front of a box.
QLabel* boxLabel(const QString& text, QWidget* parent);
} // namespace UiServices
