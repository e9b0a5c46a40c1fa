#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The input box that asks for a password before maintenance that cannot be
// undone ("密码提示"); the typed text is hidden. A hook answers in its place
// in tests: nullopt means "cancelled".
namespace PasswordPrompt {
using Hook = std::function<std::optional<QString>(const QString& title, const QString& prompt)>;

std::optional<QString> ask(QWidget* parent, const QString& title, const QString& prompt);
void setHook(const Hook& hook);
} // namespace PasswordPrompt
