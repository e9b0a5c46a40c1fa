#pragma once

#include <QString>

// Numbers as an operator types them. A display format only formats: a stored
// value is changed only by what was typed, and text that is not a number is
// refused, never read as 0.
namespace NumberText {
enum class Parse { Number, Empty, Invalid };

// Reads "12", "-3.456", "+7", ".5", "1,000", "1,234.5" (blanks around are
// ignored). Thousands separators must group by three; anything else is Invalid
// and leaves *out untouched.
Parse parse(const QString& text, double* out);

// The shortest text that reads back as exactly this value, without exponent:
// 3.456 -> "3.456", 2.5 -> "2.5", 1e6 -> "1000000".
QString exact(double value);
} // namespace NumberText
