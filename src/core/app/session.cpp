/*
 * Holds the program-wide logged-in operator and answers rights and depot questions from its
 * fields. The nine Right values map onto the r* flags, and "000" is granted all of them. A depot
 * restriction (ckFlag 1) yields SQL clause fragments that all bind :sessionDepots and go with
 * depotParams(). parseDepotList and formatDepotList convert between the stored quoted list and
 * plain names.
 */
#include "session.h"

#include <QVariantMap>

Session& Session::current()
{
    // A function-local static gives one Session for the whole process, created on first use.
    static Session s;
    return s;
}

bool Session::has(Right right) const
{
    if (isAdmin())
        return true;
    switch (right) {
    case Right::New:
        return rNew;
    case Right::Edit:
        return rEdit;
    case Right::Delete:
        return rDel;
    case Right::Audit:
        return rCheck;
    case Right::Design:
        return rSet;
    case Right::Employees:
        return rYGedit;
    case Right::Goods:
        return rHPedit;
    case Right::Clients:
        return rKHedit;
    case Right::Prices:
        return rPrice;
    }
    return false;
}

bool Session::mayUseDepot(const QString& depot) const
{
    // Unrestricted operators and empty depot names always pass; otherwise the name must match an
    // entry exactly, case included.
    return !restricted() || depot.isEmpty() || permittedDepots.contains(depot);
}

QString Session::depotNameClause() const
{
    return restricted() ? QStringLiteral("and (F_name in (:sessionDepots)) ") : QString();
}

QString Session::documentDepotClause() const
{
    return restricted() ? QStringLiteral("and ((F_depot in (:sessionDepots))Or(F_depot = '')or(F_depot is Null)) ")
                        : QString();
}

QString Session::headerDepotClause() const
{
    return restricted()
        ? QStringLiteral("and ((m.F_depot in (:sessionDepots))Or(m.F_depot = '')or(m.F_depot is Null)) ")
        : QString();
}

QString Session::workTableDepotClause() const
{
    // Unlike the AND terms of the other clauses, this is an OR term that adds rows whose depot
    // lies outside the permitted list.
    return restricted() ? QStringLiteral("or (not(F_depot in (:sessionDepots))) ") : QString();
}

QVariantMap Session::depotParams() const
{
    QVariantMap p;
    // Without a restriction the map stays empty, matching the empty clauses, so nothing is bound.
    if (restricted())
        p.insert(QStringLiteral("sessionDepots"), permittedDepots);
    return p;
}

QStringList Session::parseDepotList(const QString& text)
{
    QStringList out;
    QString cur;
    bool inQuote = false;
    bool any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuote) {
            if (c == QLatin1Char('\'')) {
                // Inside quotes, a doubled quote is one literal quote, so 'a''b' gives a'b; a
                // single quote ends the quoted part.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\'')) {
                    cur += c;
                    ++i;
                } else {
                    inQuote = false;
                }
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('\'')) {
            inQuote = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            // The any flag records that the field had content or an opening quote. So "'A', ,''"
            // gives A and an empty name, while the blank field between the commas is skipped.
            if (any)
                out << cur;
            cur.clear();
            any = false;
        } else if (!c.isSpace()) {
            cur += c;
            any = true;
        }
    }
    if (any)
        out << cur;
    return out;
}

QString Session::formatDepotList(const QStringList& names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    // name is taken by value, so replace edits a copy; each quote is doubled, so a'b becomes
    // 'a''b'.
    for (QString name : names)
        quoted << QLatin1Char('\'') + name.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}
