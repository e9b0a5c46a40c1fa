#pragma once

#include <QString>
#include <optional>

// What a stored number or text may be. Every writer of document lines, goods
// and partners asks here before it writes, so the entry windows, the editors,
// the import and the command line refuse the same values on both backends, and
// a refused value never reaches the database.
//
// Numbers must be finite and lie within their measure's range:
//   - quantities: |q| < 10^12. Whole units stay exact in a double up to 9·10^15,
//     so stock figures summed from many lines keep their units far beyond it;
//   - money (prices, amounts, costs): |v| < 10^15, what NUMERIC(19,4) holds
//     (it keeps four decimals; both backends round to them);
//   - other numbers (factors, user-defined numbers): |v| < 10^15;
//   - integer columns: what a 32-bit integer holds.
// Text must fit its column's width (in characters) and hold no control
// character; memo columns may hold tabs and line breaks.
namespace ValueLimits {
enum class Measure { Quantity, Money, Number, Integer };

constexpr double quantityLimit = 1e12;
constexpr double moneyLimit = 1e15;
constexpr double numberLimit = 1e15;
constexpr double integerLimit = 2147483648.0;

// The values allowed lie strictly below the limit in absolute value.
double limit(Measure m);
// The measure of a numeric column (quantities and money by their meaning, also
// in float columns); nullopt for a column that holds no number or is unknown.
std::optional<Measure> measureOf(const QString& table, const QString& column);

// Why a value may not be stored, as a phrase that follows the field's name
// ("超出允许范围，绝对值须小于1,000,000,000,000"); empty when it may.
QString numberProblem(double value, Measure m);
QString textProblem(const QString& text, int width, bool memo);
// The same for a column of the schema: its measure, width and memo kind.
QString numberProblem(const QString& table, const QString& column, double value);
QString textProblem(const QString& table, const QString& column, const QString& text);

// The refusal as the operator reads it: caption + problem + "！"; empty when allowed.
QString refusal(const QString& caption, const QString& problem);
QString numberRefusal(const QString& caption, double value, Measure m);
QString numberRefusal(const QString& caption, const QString& table, const QString& column, double value);
QString textRefusal(const QString& caption, const QString& table, const QString& column, const QString& text);

// A label as a window shows it ("成 本 价：") as the field's name ("成本价").
QString captionOf(const QString& label);
} // namespace ValueLimits
