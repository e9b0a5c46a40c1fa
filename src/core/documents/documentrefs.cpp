/*
 * Checks that names typed into a document header are on the lists the entry windows fill: depots,
 * departments, suppliers and clients in use (both from t_client, told apart by F_operFlag), and
 * employees in use. Each check is one count query with the name bound as :name. refListSql picks
 * the statement and counterpartList picks the list for a kind's counterpart field. checkHeader
 * walks depot, counterpart and handler in that order and stops at the first missing name. Results
 * are ServiceResult values: Done with *found set, Refused with the unknown field, or Failed with
 * the database's message.
 */
#include "documentrefs.h"

#include "data/datamodule.h"
#include "document.h"
#include "entrykinds.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// The statement that finds the name on a list, as the windows fill them
// (exact text, the name bound as :name).
QString refListSql(DocumentRefs::List list)
{
    // Names are compared exactly, with no trimming or case folding, so " Main" with a leading
    // space is not found even if "Main" is listed.
    switch (list) {
    case DocumentRefs::List::Depots:
        return QStringLiteral("select count(*) from t_code where F_type = 'depot' and F_Name = :name");
    case DocumentRefs::List::Departments:
        return QStringLiteral("select count(*) from t_code where F_type = 'department' and F_Name = :name");
    case DocumentRefs::List::Suppliers:
        return QStringLiteral("select count(*) from t_client where COALESCE(F_useflag,0) = 0 and "
                              "COALESCE(F_operFlag,0) = 0 and F_Name = :name");
    case DocumentRefs::List::Clients:
        return QStringLiteral("select count(*) from t_client where COALESCE(F_useflag,0) = 0 and "
                              "COALESCE(F_operFlag,0) = 1 and F_Name = :name");
    case DocumentRefs::List::Employees:
        return QStringLiteral("select count(*) from t_employee where COALESCE(F_flag,0) = 0 and F_Name = :name");
    case DocumentRefs::List::Nothing:
        break;
    }
    // Nothing has no statement; offered() answers for it before a statement is needed.
    return {};
}

// *found is cleared first, so a failed query never leaves an earlier true behind. A query that
// returns no row also counts as Failed.
ServiceResult refCount(const ServiceContext& ctx, const QString& sql, const QString& value, bool* found, QString* error)
{
    *found = false;
    QSqlQuery q(ctx.data().db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, sql, {{QStringLiteral("name"), value}}) || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return ServiceResult::Failed;
    }
    *found = q.value(0).toLongLong() > 0;
    return ServiceResult::Done;
}
} // namespace

DocumentRefs::List DocumentRefs::counterpartList(int kind)
{
    // Assembly and dismantling are decided by number before the entry-kind table is consulted, so
    // that table's entry for 12 or 13 is never read here.
    if (kind == 12 || kind == 13)
        return List::Depots; // the components depot
    const EntryKind* k = EntryKinds::find(kind);
    // An unknown kind has no list, which makes offered() report any name as not found.
    if (!k)
        return List::Nothing;
    switch (k->counterpart) {
    case EntryKind::Counterpart::SupplierPicker:
        return List::Suppliers;
    case EntryKind::Counterpart::ClientPicker:
        return List::Clients;
    case EntryKind::Counterpart::Departments:
        return List::Departments;
    case EntryKind::Counterpart::Depots:
        return List::Depots;
    case EntryKind::Counterpart::None:
        break;
    }
    return List::Nothing;
}

ServiceResult DocumentRefs::offered(
    const ServiceContext& ctx, List list, const QString& name, bool* found, QString* error)
{
    // The result is Done with found false, so checkHeader refuses a non-blank counterpart on a
    // kind whose window has no such field.
    if (list == List::Nothing) {
        *found = false;
        return ServiceResult::Done;
    }
    return refCount(ctx, refListSql(list), name, found, error);
}

ServiceResult DocumentRefs::checkHeader(
    const ServiceContext& ctx, const Document& doc, Unknown* unknown, QString* error)
{
    // The names are held by reference to doc's fields; the array lives only inside this call,
    // where doc is valid.
    const struct
    {
        Field field;
        List list;
        const QString& name;
    } fields[] = {
        {Field::Depot, List::Depots, doc.depot},
        {Field::Client, counterpartList(doc.kind), doc.client},
        {Field::Handler, List::Employees, doc.empName},
    };
    for (const auto& f : fields) {
        // Only non-blank names are looked up, so an empty handler passes here.
        if (f.name.trimmed().isEmpty())
            continue;
        bool found = false;
        // *error is filled by offered() on Failed and is passed on unchanged.
        if (offered(ctx, f.list, f.name, &found, error) != ServiceResult::Done)
            return ServiceResult::Failed;
        if (!found) {
            *unknown = Unknown {f.field, f.list, f.name};
            return ServiceResult::Refused;
        }
    }
    return ServiceResult::Done;
}

ServiceResult DocumentRefs::goodsExists(const ServiceContext& ctx, const QString& code, bool* found, QString* error)
{
    // refCount is reused with the goods code bound as :name. No enabled flag is tested, so
    // disabled goods are found too.
    return refCount(ctx, QStringLiteral("select count(*) from t_goods where F_Code = :name"), code, found, error);
}
