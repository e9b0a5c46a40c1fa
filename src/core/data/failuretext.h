#pragma once

#include <QString>

// A failed write tells the operator the program's fixed text and, under it,
// what the database said (a full disk, a value out of range, ...).
namespace FailureText {
inline QString withReason(const QString& fixed, const QString& reason)
{
    const QString why = reason.trimmed();
    return why.isEmpty() ? fixed : fixed + QLatin1Char('\n') + why;
}
} // namespace FailureText
