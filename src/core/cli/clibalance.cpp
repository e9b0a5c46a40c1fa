#include "app/rights.h"
#include "cliapp.h"
#include "data/datamodule.h"
#include "stock/stockbalance.h"

namespace {
// The key as the difference text gives it: "depot"|"code"|...|NULL.
QString cliBalanceKey(const QVariantList& key)
{
    QStringList parts;
    for (const QVariant& v : key)
        parts << (v.isNull() ? QStringLiteral("NULL") : QLatin1Char('"') + v.toString() + QLatin1Char('"'));
    return parts.join(QLatin1Char('|'));
}
} // namespace

int CliApp::cmdCheckBalances(const QStringList& a)
{
    if (!a.isEmpty())
        return fail(Usage, usage());
    QList<StockBalance::Difference> differences;
    QString err;
    if (!StockBalance::check(m_ctx.data().connection(), differences, &err))
        return fail(DbError, err);
    // Without the price right a difference names its depot, goods and column,
    // and no figure at all: a quantity beside a cost difference would let the
    // cost be worked out.
    const bool prices = m_session.maySeePrices();
    for (const StockBalance::Difference& d : differences) {
        if (prices)
            m_out << d.text() << Qt::endl;
        else
            m_out << cliBalanceKey(d.key) << QLatin1Char(' ') << d.column << Qt::endl;
    }
    if (!differences.isEmpty()) {
        m_err << QStringLiteral("%1 differences between the stock balance and the documents").arg(differences.size())
              << Qt::endl;
        return Refused;
    }
    return Ok;
}

int CliApp::cmdRebuildBalances(const QStringList& a)
{
    if (!a.isEmpty())
        return fail(Usage, usage());
    // Rewrites a table every stock figure reads: for the roles that may clear data.
    bool failed = false;
    const QString refusal = Rights::actionRefusal(m_ctx, 105, &failed);
    if (failed)
        return DbError; // the data module's message has been printed
    if (!refusal.isEmpty()) {
        Rights::logRefusal(m_ctx, refusal);
        return fail(Refused, refusal);
    }
    QString err;
    if (!StockBalance::rebuild(m_ctx.data().connection(), &err))
        return fail(DbError, err);
    return Ok;
}
