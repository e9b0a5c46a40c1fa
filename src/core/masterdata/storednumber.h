#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// A number field of a stored record as an editor holds it: the value as stored
// (nullopt for NULL) and the text it was shown as. A display format only
// formats: text the operator left alone gives back the stored value bit for
// bit, and only changed text is read, strictly.
struct StoredNumber
{
    std::optional<double> stored;
    QString shown;

    // Shows the value in a display format ("0.##", ",0.00", ...); an empty
    // format shows it exactly. NULL shows as empty text.
    static StoredNumber shownAs(std::optional<double> stored, const QString& displayFormat = QString());

    // The value for the text now in the box: the stored value while the text is
    // unchanged (blanks around do not count), else the typed number; changed
    // text that is empty gives whenEmpty. False, with *out untouched, when the
    // changed text is not a number.
    bool read(const QString& text, std::optional<double>* out, std::optional<double> whenEmpty = std::nullopt) const;

    // The message for a box whose text is not a number.
    static QString invalidText(const QString& caption);
    // A value for a statement parameter: a double, or NULL.
    static QVariant param(std::optional<double> value);
    // A value read from a record: NULL gives nullopt.
    static std::optional<double> fromVariant(const QVariant& value);
};
