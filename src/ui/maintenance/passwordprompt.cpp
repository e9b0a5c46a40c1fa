/*
 * Asks for a password with hidden echo in a modal QInputDialog, or through a test hook when one is
 * set; cancelling either way gives nullopt.
 */
#include "passwordprompt.h"

#include <QInputDialog>
#include <QLineEdit>

namespace {
PasswordPrompt::Hook g_passwordHook;
}

namespace PasswordPrompt {

std::optional<QString> ask(QWidget* parent, const QString& title, const QString& prompt)
{
    // The hook gets only the title and prompt, never the parent.
    if (g_passwordHook)
        return g_passwordHook(title, prompt);
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("PasswordPrompt"));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextEchoMode(QLineEdit::Password);
    box.setInputMode(QInputDialog::TextInput);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

void setHook(const Hook& hook)
{
    g_passwordHook = hook;
}

} // namespace PasswordPrompt
