/*
 * Fills the window pick lists from t_code and t_employee through one local helper that runs a
 * statement on the context's data module. The helper guarantees the caller's list holds either the
 * complete result or nothing. Depot lists differ only in whether the session's depot clause and
 * its parameters are added. Each code-list reader binds the kind as a parameter, never as
 * statement text.
 */
#include "lookupservice.h"

#include "app/servicecontext.h"
#include "app/session.h"
#include "data/datamodule.h"

namespace {
// Clears before the fill so names never append to an old list, and clears again on failure so a
// partly read list is not left behind.
bool lookupFill(const ServiceContext& ctx, const QString& sql, QStringList& out, const SqlParams& params = {})
{
    out.clear();
    if (ctx.data().FillList(sql, out, params))
        return true;
    out.clear();
    return false;
}
} // namespace

bool LookupService::permittedDepots(const ServiceContext& ctx, QStringList& out)
{
    const Session& s = ctx.who();
    // The session's clause is placed between the type test and the order by, so it must be empty
    // or a fragment that continues the where condition and ends with a space; its parameters are
    // passed along with it.
    return lookupFill(ctx,
        QStringLiteral("select f_name from t_code where (f_type = 'depot') ") + s.depotNameClause()
            + QStringLiteral("order by F_ID"),
        out, s.depotParams());
}

bool LookupService::allDepots(const ServiceContext& ctx, QStringList& out)
{
    return codeList(ctx, QStringLiteral("depot"), out);
}

bool LookupService::activeEmployees(const ServiceContext& ctx, QStringList& out)
{
    return lookupFill(
        ctx, QStringLiteral("select f_name from t_employee where (COALESCE(F_flag,0) = 0) order by F_ID"), out);
}

bool LookupService::allEmployees(const ServiceContext& ctx, QStringList& out)
{
    return lookupFill(ctx, QStringLiteral("select f_name from t_employee order by F_ID"), out);
}

bool LookupService::departments(const ServiceContext& ctx, QStringList& out)
{
    return codeList(ctx, QStringLiteral("department"), out);
}

bool LookupService::codeList(const ServiceContext& ctx, const QString& kind, QStringList& out)
{
    return lookupFill(ctx, QStringLiteral("select f_name from t_code where (f_type = :kind) order by F_ID"), out,
        {{QStringLiteral("kind"), kind}});
}

bool LookupService::sortedCodeNames(const ServiceContext& ctx, const QString& kind, QStringList& out)
{
    // Blank names are dropped, and distinct with order by F_name gives each name once in name
    // order, not stored order.
    return lookupFill(ctx,
        QStringLiteral("select distinct F_name from t_code where (F_name <> '') and F_type = :kind order by F_name"),
        out, {{QStringLiteral("kind"), kind}});
}

bool LookupService::sortedActiveEmployees(const ServiceContext& ctx, QStringList& out)
{
    return lookupFill(ctx,
        QStringLiteral("select distinct f_name from t_employee where (COALESCE(F_flag,0) = 0) order by f_name"), out);
}
