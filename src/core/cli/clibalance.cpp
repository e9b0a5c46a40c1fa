#include "cliapp.h"

#include "data/datamodule.h"
#include "maintenance/adminconfirm.h"
#include "stock/stockbalance.h"

int CliApp::cmdCheckBalances(const QStringList& a)
{
    if (!a.isEmpty())
        return fail(Usage, usage());
    QList<StockBalance::Difference> differences;
    QString err;
    if (!StockBalance::check(dm().connection(), differences, &err))
        return fail(DbError, err);
    for (const StockBalance::Difference& d : differences)
        m_out << d.text() << Qt::endl;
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
    // Rewrites a table every stock figure reads: the administrator's to do.
    if (!AdminConfirm::mayConfirm(m_ctx))
        return fail(Refused, QStringLiteral("only the administrator may rebuild the stock balance"));
    QString err;
    if (!StockBalance::rebuild(dm().connection(), &err))
        return fail(DbError, err);
    return Ok;
}
