/*
 * Reads and writes stored documents: a header row in DepotM and line rows in DepotD keyed by the
 * document code, with an assembly's or dismantling's product kept as the DepotD row with F_flag 1.
 * save(), remove() and setAudit() each check rights, take a serialised transaction, reread the
 * stored header under it, log the change, write, and commit. While negative stock is off, save and
 * remove measure the stock pairs they touch before and after the writes through StockChange, and
 * roll back on a new shortfall. Reads (load, the day lists, the print data, listDate) pass the
 * same kind and depot rights through permits(). On failure m_error holds the reason, and most
 * paths also show a message.
 */
#include "documentstore.h"

#include "app/clock.h"
#include "app/messenger.h"
#include "app/rights.h"
#include "app/sysoptions.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/failuretext.h"
#include "data/runmark.h"
#include "data/transaction.h"
#include "data/valuelimits.h"
#include "documentkinds.h"
#include "lineediting.h"
#include "log/documentsnapshot.h"
#include "log/operationlog.h"
#include "numbering.h"
#include "stock/stockbalance.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <tuple>

namespace {
QVariant storeNullableDouble(const std::optional<double>& v)
{
    // A missing value is bound as a typed null Double, so the column gets SQL NULL rather than 0.
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

QVariant storeNullableDate(const QDate& d)
{
    // An invalid date is bound as a null of string type; a valid one goes in Dates::sqlDate form.
    return d.isValid() ? QVariant(Dates::sqlDate(d)) : QVariant(QMetaType(QMetaType::QString));
}

std::optional<double> storeOptionalDouble(const QVariant& v)
{
    // This reverses storeNullableDouble: SQL NULL reads back as nullopt, so an empty optional
    // survives a save and a load.
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

QVariant storeRecordValue(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QString::fromLatin1(name));
    // A column the result does not have gives an invalid QVariant, which reads as an empty string
    // or 0 instead of failing.
    return i < 0 ? QVariant() : r.value(i);
}

const QString& storeLineColumnsText()
{
    // The 27 columns here fix the order of storeLineValues(), of the named placeholders and of the
    // batched positional rows. F_ID and F_flag are not among them, so the plain line inserts never
    // set F_flag.
    static const QString cols = QStringLiteral(
        "F_Code,F_GoodCode,F_GoodName,F_TMcode,F_Type,F_Spec,F_Unit,F_Amount,F_Price,F_Rate,F_TotalPrice,F_Mem,"
        "F_CBprice,F_Address,F_ZF1,F_ZF2,F_ZF3,F_ZF4,F_ZF5,F_SZ1,F_SZ2,F_SZ3,F_RQ1,F_RQ2,F_RQ3,F_curAmount,"
        "F_SJamount");
    return cols;
}

QStringList storeLineColumnList()
{
    return storeLineColumnsText().split(QLatin1Char(','));
}

// A line's values in the order of storeLineColumnList().
QVariantList storeLineValues(const DocumentLine& l)
{
    // There are 14 fixed values, then 5 text, 3 number and 3 date fields, then the two optional
    // quantities: 27 in all, matching the column list one to one.
    QVariantList v {l.code, l.goodCode, l.goodName, l.tmCode, l.type, l.spec, l.unit, l.amount, l.price,
        storeNullableDouble(l.rate), l.totalPrice, l.mem, l.cbPrice, l.address};
    for (int i = 0; i < 5; ++i)
        v << l.zf[i];
    for (int i = 0; i < 3; ++i)
        v << storeNullableDouble(l.sz[i]);
    for (int i = 0; i < 3; ++i)
        v << storeNullableDate(l.rq[i]);
    v << storeNullableDouble(l.curAmount) << storeNullableDouble(l.sjAmount);
    return v;
}

void bindDocumentLine(QSqlQuery& q, const DocumentLine& l)
{
    // The column list is split once per run. Each placeholder is the column name with a colon, as
    // writeLines prepares them.
    static const QStringList cols = storeLineColumnList();
    const QVariantList v = storeLineValues(l);
    for (int i = 0; i < cols.size(); ++i)
        q.bindValue(QLatin1Char(':') + cols[i], v[i]);
}

// PostgreSQL: the new lines of a document in a few statements, so the balance's
// statement trigger runs once per batch rather than once per line. Their ids are
// drawn from the column's sequence first, in line order.
bool storeInsertLinesPg(Connection& c, Document& doc, QString* error)
{
    // Only lines with no id (id <= 0) are new. Each gets the document's final code here before its
    // values are read.
    QList<DocumentLine*> fresh;
    for (DocumentLine& l : doc.lines)
        if (l.id <= 0) {
            l.code = doc.code;
            fresh << &l;
        }
    const QStringList cols = storeLineColumnList();
    // One row's marks number one more than the columns, the extra one for the drawn F_ID, e.g. 27
    // columns give 28 marks: (?,?,...,?).
    const QString rowMarks = QLatin1Char('(') + QStringList(cols.size() + 1, QStringLiteral("?")).join(QLatin1Char(','))
        + QLatin1Char(')');
    // Statements of a few sizes, each prepared once on the connection. Batches
    // of 1000 rows measured slower than these on ten thousand lines.
    constexpr int batch = 50;
    // Example: 120 new lines go out as 50, 50 and 20. The 20-row statement is prepared once and
    // reused by any later document whose last batch also has 20 rows.
    for (int first = 0; first < fresh.size(); first += batch) {
        const int n = std::min<int>(batch, int(fresh.size()) - first);
        // n ids are drawn from DepotD's F_ID sequence in one statement, so every row's id is known
        // before the insert.
        QSqlQuery* ids = c.prepared(
            QStringLiteral("select nextval(pg_get_serial_sequence('depotd', 'f_id')) from generate_series(1, ?)"));
        QSqlQuery* ins = ids ? c.prepared(QStringLiteral("insert into DepotD(F_ID,") + storeLineColumnsText()
                             + QStringLiteral(") values ") + QStringList(n, rowMarks).join(QLatin1Char(',')))
                             : nullptr;
        // A failure of either preparation ends here, with the connection's message.
        if (!ins) {
            *error = c.errorString();
            return false;
        }
        ids->bindValue(0, n);
        if (!ids->exec()) {
            *error = ids->lastError().text();
            return false;
        }
        QList<qint64> drawn;
        while (ids->next())
            drawn << ids->value(0).toLongLong();
        ids->finish();
        // Fewer ids than rows means the draw stopped short, and the insert is not tried with ids
        // missing.
        if (drawn.size() != n) {
            *error = ids->lastError().isValid() ? ids->lastError().text() : QStringLiteral("no line ids drawn");
            return false;
        }
        // The ids are sorted so that lower ids go to earlier lines; load() orders by F_ID, so the
        // lines read back in doc.lines order.
        std::sort(drawn.begin(), drawn.end());
        int at = 0;
        // Positional binding: row i starts at index i*28, with its id first and then its 27
        // values, so rows start at 0, 28, 56 and so on.
        for (int i = 0; i < n; ++i) {
            ins->bindValue(at++, drawn[i]);
            for (const QVariant& v : storeLineValues(*fresh[first + i]))
                ins->bindValue(at++, v);
        }
        if (!ins->exec()) {
            *error = ins->lastError().text();
            return false;
        }
        ins->finish();
        // The ids are written back only after the batch's insert succeeds. A later failed batch
        // leaves the earlier batches' ids set on doc's lines.
        for (int i = 0; i < n; ++i)
            fresh[first + i]->id = drawn[i];
    }
    return true;
}

DocumentLine storeLineFromRecord(const QSqlRecord& r)
{
    // Null amount, price and totals read as 0, while rate, the three SZ values and the two
    // optional quantities keep null as nullopt. A null date field becomes an invalid QDate.
    DocumentLine l;
    l.id = storeRecordValue(r, "F_ID").toLongLong();
    l.code = storeRecordValue(r, "F_Code").toString();
    l.goodCode = storeRecordValue(r, "F_GoodCode").toString();
    l.goodName = storeRecordValue(r, "F_GoodName").toString();
    l.tmCode = storeRecordValue(r, "F_TMcode").toString();
    l.type = storeRecordValue(r, "F_Type").toString();
    l.spec = storeRecordValue(r, "F_Spec").toString();
    l.unit = storeRecordValue(r, "F_Unit").toString();
    l.address = storeRecordValue(r, "F_Address").toString();
    l.mem = storeRecordValue(r, "F_Mem").toString();
    l.amount = storeRecordValue(r, "F_Amount").toDouble();
    l.price = storeRecordValue(r, "F_Price").toDouble();
    l.totalPrice = storeRecordValue(r, "F_TotalPrice").toDouble();
    l.cbPrice = storeRecordValue(r, "F_CBprice").toDouble();
    l.rate = storeOptionalDouble(storeRecordValue(r, "F_Rate"));
    for (int i = 0; i < 5; ++i)
        l.zf[i] = r.value(r.indexOf(QStringLiteral("F_ZF%1").arg(i + 1))).toString();
    for (int i = 0; i < 3; ++i) {
        l.sz[i] = storeOptionalDouble(r.value(r.indexOf(QStringLiteral("F_SZ%1").arg(i + 1))));
        const QVariant d = r.value(r.indexOf(QStringLiteral("F_RQ%1").arg(i + 1)));
        l.rq[i] = d.isNull() ? QDate() : Dates::toDate(d);
    }
    // F_flag is read but is not among the written columns; load() uses it to tell the product line
    // apart.
    l.flag = storeRecordValue(r, "F_flag").toInt();
    l.curAmount = storeOptionalDouble(storeRecordValue(r, "F_curAmount"));
    l.sjAmount = storeOptionalDouble(storeRecordValue(r, "F_SJamount"));
    return l;
}
} // namespace

DocumentStore::DocumentStore(const ServiceContext& context)
    : m_ctx(context)
{ }

DataModule& DocumentStore::d() const
{
    return m_ctx.data();
}

// Three checks run in order and the first refusal wins: the kind's action right, the header depot,
// and, for assembly or dismantling with bothDepots, also the components depot held in client.
// Example: a sales issue of an allowed kind in a depot the operator may not use gets the depot
// refusal and Forbidden.
DocumentStore::Result DocumentStore::permits(
    int kind, const QString& depot, const QString& client, bool bothDepots, QString* refusal)
{
    const DocumentKind* k = DocumentKinds::find(kind);
    bool failed = false;
    // Kinds of an older program belong to no window's action: only "000" acts on them.
    *refusal = k ? Rights::actionRefusal(m_ctx, k->actionCode, &failed)
                 : (m_ctx.who().isAdmin() ? QString() : Rights::anyText());
    // failed is set only by the action check. The depot checks below report no database failure of
    // their own.
    if (failed)
        return Failed;
    if (refusal->isEmpty())
        *refusal = Rights::depotRefusal(m_ctx, depot);
    // The reads pass bothDepots false, so an assembly can be viewed with rights on its product
    // depot alone, while a save, delete or audit also needs the components depot.
    if (refusal->isEmpty() && bothDepots && (kind == 12 || kind == 13))
        *refusal = Rights::depotRefusal(m_ctx, client);
    return refusal->isEmpty() ? Done : Forbidden;
}

namespace {
// Shown and logged; the callers have let go of their transaction by now, so
// the refusal's entry stays.
DocumentStore::Result storeRefused(const ServiceContext& ctx, DocumentStore::Result r, const QString& refusal)
{
    // A Failed result from permits() may carry an empty refusal; then nothing is shown or logged
    // here.
    if (!refusal.isEmpty())
        Rights::refused(ctx, refusal);
    return r;
}
} // namespace

// Only rights are checked here, before any lock: the new or edit right, permits() on the document
// as it will be and, for an edit, permits() on the stored header as well. Example: moving an
// edited issue from depot A to depot B needs rights on both A and B.
DocumentStore::Result DocumentStore::checkSave(const Document& doc)
{
    m_error.clear();
    if (!DocumentKinds::find(doc.kind)) {
        m_error = QStringLiteral("unknown document kind %1").arg(doc.kind);
        return Invalid;
    }
    const bool editing = !doc.isNew();
    if (!Rights::require(m_ctx, editing ? Session::Right::Edit : Session::Right::New))
        return Forbidden;
    QString refusal;
    // The depots are trimmed as writeHeader stores them, so " A" and "A" are checked as the same
    // depot.
    if (const Result r = permits(doc.kind, doc.depot.trimmed(), doc.client.trimmed(), true, &refusal); r != Done)
        return storeRefused(m_ctx, r, refusal);
    if (!editing)
        return Done;
    // What is stored counts as much as what it becomes: an edit must not take a
    // document of someone else's depot or kind over. Read again under the lock at save.
    QSqlQuery q(d().db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, QStringLiteral("select F_Flag, F_Depot, F_Client from DepotM where F_ID = :id"),
            {{QStringLiteral("id"), doc.id}})) {
        m_error = q.lastError().text();
        ShowMess(saveFailText(m_error), Messenger::Error);
        return Failed;
    }
    if (!q.next())
        return Done; // gone: the save says so
    const int kind = q.value(0).toInt();
    const QString depot = q.value(1).toString();
    const QString client = q.value(2).toString();
    q.finish();
    return storeRefused(m_ctx, permits(kind, depot, client, true, &refusal), refusal);
}

// The kind's own message is shown for the first problem found, and false is returned. The checks
// are: a blank depot; a blank counterpart, where the kind has a message for it (production receipt
// and stocktaking have none); then a transfer whose two depots are equal after trimming.
bool DocumentStore::validateHeader(const Document& doc)
{
    const DocumentKind* k = DocumentKinds::find(doc.kind);
    if (!k)
        return false;
    if (doc.depot.trimmed().isEmpty()) {
        ShowMess(k->depotEmptyText, Messenger::Information);
        return false;
    }
    if (!k->clientEmptyText.isEmpty() && doc.client.trimmed().isEmpty()) {
        ShowMess(k->clientEmptyText, Messenger::Information);
        return false;
    }
    if (doc.kind == 10 && doc.depot.trimmed() == doc.client.trimmed()) {
        ShowMess(QStringLiteral("调出仓库跟调入仓库相同，请检查！"), Messenger::Information);
        return false;
    }
    return true;
}

QString DocumentStore::saveFailText(const QString& reason)
{
    // The fixed save-failure text is combined with the database's reason.
    return FailureText::withReason(saveFailText(), reason);
}

// The first value the columns cannot hold is returned as text to show, or an empty string if all
// fit. The header texts are checked in writeHeader's column order, then each non-blank line, then
// the product, then the money sum of the lines.
QString DocumentStore::valueRefusal(const Document& doc)
{
    const DocumentKind* k = DocumentKinds::find(doc.kind);
    const QString table = QStringLiteral("DepotM");
    // The header as writeHeader() stores it.
    const QList<std::tuple<QString, const char*, QString>> texts {
        {QStringLiteral("单据编号"), "F_Code", doc.code.trimmed()},
        {k ? ValueLimits::captionOf(k->depotLabel) : QStringLiteral("仓库"), "F_Depot", doc.depot.trimmed()},
        {k && !k->clientLabel.isEmpty() ? ValueLimits::captionOf(k->clientLabel) : QStringLiteral("往来单位"),
            "F_Client", doc.client.trimmed()},
        {QStringLiteral("制单人"), "F_Maker", doc.maker},
        {QStringLiteral("审核人"), "F_Auditer", doc.auditer},
        {QStringLiteral("经手人"), "F_EmpName", doc.empName},
        {QStringLiteral("原始单号"), "F_OldCode", doc.oldCode.trimmed()},
        {QStringLiteral("备注"), "F_Mem", doc.mem},
    };
    for (const auto& [caption, column, text] : texts)
        if (const QString why = ValueLimits::textRefusal(caption, table, QString::fromLatin1(column), text);
            !why.isEmpty())
            return why;
    double total = 0;
    for (int i = 0; i < doc.lines.size(); ++i) {
        const DocumentLine& l = doc.lines.at(i);
        if (l.isEmpty())
            continue; // dropped by the save
        if (const QString why = LineEditing::valueRefusal(l); !why.isEmpty())
            return QStringLiteral("第%1行：").arg(i + 1) + why;
        // Only non-blank lines are summed, as only they are written. Example: two lines that each
        // fit can still give a sum that F_TotalPrice cannot hold.
        total += l.totalPrice;
    }
    if (doc.isAssemblyKind() && doc.product)
        if (const QString why = LineEditing::valueRefusal(*doc.product); !why.isEmpty())
            return QStringLiteral("成品：") + why;
    // The header keeps the amount of the lines in a money column: their sum must fit it too.
    // (The sum of quantities goes to a float column, which holds it.)
    return ValueLimits::numberRefusal(QStringLiteral("单据合计金额"), table, QStringLiteral("F_TotalPrice"), total);
}

// Every line is stamped with the code, then only non-empty lines are kept, in their order, so a
// blank row never reaches writeLines.
void DocumentStore::PrepareLines(Document& doc, const QString& code)
{
    QList<DocumentLine> kept;
    kept.reserve(doc.lines.size());
    for (DocumentLine& l : doc.lines) {
        l.code = code;
        if (!l.isEmpty())
            kept.append(l);
    }
    doc.lines = kept;
}

// True only when a row with exactly this code has a positive id. On a database error *ok is false,
// m_error holds the reason and the result is false.
bool DocumentStore::codeTaken(const QString& code, bool* ok)
{
    QSqlQuery q(d().db());
    q.setForwardOnly(true);
    *ok = Sql::exec(
        q, QStringLiteral("Select F_ID From DepotM Where F_Code = :code "), {{QStringLiteral("code"), code}});
    if (!*ok) {
        m_error = q.lastError().text();
        return false;
    }
    return q.next() && q.value(0).toLongLong() > 0;
}

// The order of steps: rights; header and value checks; with negative stock allowed, the shortfall
// questions using a free code, outside the lock; then, under the serialised transaction, the
// stored-version checks, a fresh code if the new one was taken meanwhile, the silent stock test or
// the before-measurement, the snapshot, the writes, the after-comparison, the log and the commit.
// doc receives the written copy only on Done.
DocumentStore::Result DocumentStore::save(Document& doc, const SaveOptions& options)
{
    m_error.clear();
    // The shortfall is reset so that a caller reading it after this save sees only this save's
    // shortfall.
    m_shortfall = {};
    const DocumentKind* k = DocumentKinds::find(doc.kind);
    if (!k) {
        m_error = QStringLiteral("unknown document kind %1").arg(doc.kind);
        return Invalid;
    }
    // Rights first: no question is asked and no code is made for a save the session may not make.
    if (const Result r = checkSave(doc); r != Done)
        return r;
    if (options.validateHeader && !validateHeader(doc))
        return Invalid;
    // A value the columns cannot hold is refused before any question or write.
    if (const QString why = valueRefusal(doc); !why.isEmpty()) {
        m_error = why;
        ShowMess(why, Messenger::Error);
        return Invalid;
    }
    const SysOptions& opt = m_ctx.opts();
    // SaveOptions override the system options for this call; an unset option takes the system's
    // negative-stock switch or quantity decimals.
    const bool negative = options.negativeStock.value_or(opt.negativeStock);
    const int decimals = options.quantityDecimals.value_or(opt.iAmount);
    const bool editing = !doc.isNew();
    doc.code = doc.code.trimmed();
    // A stocktaking has no counterpart, so anything in that field is dropped before the writes.
    if (doc.kind == 11)
        doc.client.clear();

    // 0 the code is free (or was replaced), 1 database error, 2 numbering error (already shown).
    auto freshCodeIfTaken = [&](Document& target) -> int {
        if (editing)
            return 0;
        bool ok = true;
        // A blank code skips codeTaken, so ok stays true and a fresh code is drawn below.
        if (!target.code.isEmpty() && !codeTaken(target.code, &ok))
            return ok ? 0 : 1;
        if (!ok)
            return 1;
        QString err;
        const QString fresh = Numbering::nextCodeFor(m_ctx, *k, &err);
        if (fresh.isEmpty()) {
            m_error = err;
            return 2;
        }
        target.code = fresh;
        return 0;
    };

    // The questions come before the lock: nobody waits while an operator thinks.
    if (k->issues() && negative) {
        // The Ask check runs with the code the save will use, so the document's own stored lines
        // are left out of the stock it reads.
        if (const int r = freshCodeIfTaken(doc)) {
            if (r == 1)
                ShowMess(saveFailText(m_error), Messenger::Error);
            return Failed;
        }
        QString err;
        const auto outcome = AvailabilityCheck::run(
            d().connection(), doc, doc.code, AvailabilityCheck::Ask, decimals, &m_shortfall, &err);
        // Any outcome other than Failed or Declined goes on to the save.
        if (outcome == AvailabilityCheck::Failed) {
            m_error = err;
            ShowMess(err, Messenger::Error);
            return Failed;
        }
        if (outcome == AvailabilityCheck::Declined)
            return Declined;
    }

    // All writes go to a copy. The ids, the code and the product set by the writes reach doc only
    // after the commit.
    Document work = doc;
    {
        Connection& c = d().connection();
        // Serialised: saves, deletes and audit changes through this store wait for one another, so
        // the stored state read below holds until the commit.
        Transaction tx(c, Transaction::Serialized);
        if (!tx.isActive()) {
            m_error = tx.errorString();
            ShowMess(saveFailText(m_error), Messenger::Error);
            return Failed;
        }
        // What the stored version of an edited document moves, taken back by the edit.
        struct
        {
            // For a new document kind stays 0 and the stored version is never added to the stock
            // change.
            int kind = 0;
            QString depot, client;
            QStringList goods;
        } stored;
        if (editing) {
            QSqlQuery q(c.db());
            q.setForwardOnly(true);
            // The document is reread by id. The stored code replaces the edited one, so an edit
            // cannot change a document's code.
            if (!Sql::exec(q,
                    QStringLiteral(
                        "select F_CheckFlag, F_Code, F_Flag, F_Depot, F_Client from DepotM where F_ID = :id"),
                    {{QStringLiteral("id"), work.id}})) {
                m_error = q.lastError().text();
                ShowMess(saveFailText(m_error), Messenger::Error);
                return Failed;
            }
            // The document was deleted after it was opened: nothing is written and NotFound is
            // returned.
            if (!q.next()) {
                m_error = QStringLiteral("document %1 no longer exists").arg(work.code);
                ShowMess(deletedText(), Messenger::Warning);
                return NotFound;
            }
            const bool storedAudited = q.value(0).toInt() == 1;
            work.code = q.value(1).toString();
            stored.kind = q.value(2).toInt();
            stored.depot = q.value(3).toString();
            stored.client = q.value(4).toString();
            q.finish();
            // Another workstation may have moved it to a depot of someone else meanwhile.
            QString refusal;
            if (const Result r = permits(stored.kind, stored.depot, stored.client, true, &refusal); r != Done) {
                tx.rollback();
                return storeRefused(m_ctx, r, refusal);
            }
            // This is checked after permits(), so a document the operator may not use is refused
            // before its audit state is shown.
            if (storedAudited) {
                ShowMess(auditedText(), Messenger::Warning);
                return Audited;
            }
            // The stored goods are needed only by the stock comparison, which runs only while
            // negative stock is off.
            if (!negative && !storedGoods(work.code, stored.goods)) {
                ShowMess(saveFailText(m_error), Messenger::Error);
                return Failed;
            }
        } else {
            // Under the lock no other save can take the code between this test and the insert.
            if (const int r = freshCodeIfTaken(work)) {
                tx.rollback();
                if (r == 1)
                    ShowMess(saveFailText(m_error), Messenger::Error);
                return Failed;
            }
        }
        // With negative stock off the test runs silently inside the lock. The message is shown
        // only after the rollback.
        if (k->issues() && !negative) {
            QString err;
            const auto outcome
                = AvailabilityCheck::run(c, work, work.code, AvailabilityCheck::Silent, decimals, &m_shortfall, &err);
            if (outcome == AvailabilityCheck::Failed) {
                m_error = err;
                tx.rollback();
                ShowMess(err, Messenger::Error);
                return Failed;
            }
            if (outcome == AvailabilityCheck::Refused) {
                tx.rollback(); // the message waits for the operator: not under the lock
                ShowMess(AvailabilityCheck::refusalText(m_shortfall, decimals), Messenger::Error);
                return Refused;
            }
        }
        // Blank lines are dropped and every line is stamped with the final code, which for a new
        // document may differ from the one entered.
        PrepareLines(work, work.code);
        // Pairs of both the new and the stored version are measured. Example: an edit moving goods
        // from depot A to B takes the old lines back from A, which can lower A as well.
        StockChange change(c);
        if (!negative) {
            change.add(work.kind, work.depot.trimmed(), work.client.trimmed(), StockChange::goodsOf(work));
            if (editing)
                change.add(stored.kind, stored.depot, stored.client, stored.goods);
            if (!change.measureBefore(&m_error)) {
                tx.rollback();
                ShowMess(saveFailText(m_error), Messenger::Error);
                return Failed;
            }
        }
        // The stored document is snapshotted before it is overwritten; for a new document the text
        // stays empty.
        QString before;
        if (editing && !storedSnapshot(work.code, before)) {
            tx.rollback();
            ShowMess(saveFailText(m_error), Messenger::Error);
            return Failed;
        }
        // The lines go first, then the header, then the product; writeLines explains why a new
        // document's lines precede its header. Any failure rolls the whole save back.
        if (!writeLines(work, editing) || !writeHeader(work, editing) || !writeProduct(work, editing)) {
            tx.rollback();
            ShowMess(saveFailText(m_error), Messenger::Error);
            return Failed;
        }
        if (!negative) {
            // stockAfterChange has already rolled back and shown its message, so its result is
            // returned as it is.
            if (const Result r = stockAfterChange(change, tx, decimals); r != Done)
                return r;
        }
        // An edit always logs as document-edit; a new document takes the caller's log kind and
        // verb when given.
        const QString logKind = editing ? QStringLiteral("document-edit")
            : options.logKind.isEmpty() ? QStringLiteral("document-new")
                                        : options.logKind;
        const QString what = editing    ? QStringLiteral("修改")
            : options.logVerb.isEmpty() ? QStringLiteral("新增")
                                        : options.logVerb;
        RunMark::crashPoint("save:written");
        if (!logChange(logKind, work.code, work.kind, what, before)) {
            tx.rollback();
            ShowMess(saveFailText(m_error), Messenger::Error);
            return Failed;
        }
        RunMark::crashPoint("save:logged");
        if (!tx.commit()) {
            m_error = tx.errorString();
            ShowMess(saveFailText(m_error), Messenger::Error);
            return Failed;
        }
    }
    // Only a committed save updates the caller's document, with its id, code, line ids and
    // product.
    doc = work;
    return Done;
}

// The stored document is read through load(), which also applies the read rights, and turned into
// snapshot text. load() clears m_error, so the earlier message is put back on success. NotFound
// becomes the deleted text; other failures keep load's message or a generic one.
bool DocumentStore::storedSnapshot(const QString& code, QString& text)
{
    Document stored;
    const QString keep = m_error;
    switch (load(code, stored)) {
    case Done:
        text = DocumentSnapshot::toText(stored);
        m_error = keep;
        return true;
    case NotFound:
        m_error = deletedText();
        return false;
    default:
        if (m_error.isEmpty())
            m_error = QStringLiteral("document %1 cannot be read").arg(code);
        return false;
    }
}

bool DocumentStore::logChange(
    const QString& kind, const QString& code, int docKind, const QString& what, const QString& before)
{
    const DocumentKind* k = DocumentKinds::find(docKind);
    // The summary is the verb, then the kind's title (or a generic word for an unknown kind), a
    // space and the code.
    const QString summary = what + (k ? k->title : QStringLiteral("单据")) + QLatin1Char(' ') + code;
    return OperationLog::record(m_ctx, kind, code, summary, before, &m_error);
}

// Each distinct non-null goods code is appended in line order, the product row included, since
// F_flag is not filtered. Codes already in the list are skipped, so lines A, B, A give A, B.
bool DocumentStore::storedGoods(const QString& code, QStringList& goods)
{
    QSqlQuery q(d().db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, QStringLiteral("select F_GoodCode from DepotD where F_Code = :code order by F_ID"),
            {{QStringLiteral("code"), code}})) {
        m_error = q.lastError().text();
        return false;
    }
    while (q.next())
        if (!q.value(0).isNull() && !goods.contains(q.value(0).toString()))
            goods << q.value(0).toString();
    return true;
}

// For an edit, stored lines (product excepted) whose id no longer appears in doc are deleted
// first. Then lines with an id are updated in place, and new lines are inserted one by one on
// SQLite, or in batches on PostgreSQL after the loop. Each new line's id is written back into doc.
bool DocumentStore::writeLines(Document& doc, bool editing)
{
    Connection& c = d().connection();
    if (editing) {
        QSet<qint64> keep;
        for (const DocumentLine& l : doc.lines)
            if (l.id > 0)
                keep.insert(l.id);
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        // F_flag 1 marks the product row, which is left out here so that writeProduct's row is
        // never deleted.
        if (!Sql::exec(q, QStringLiteral("select F_ID from DepotD where F_Code = :code and COALESCE(F_flag,0) <> 1"),
                {{QStringLiteral("code"), doc.code}})) {
            m_error = q.lastError().text();
            return false;
        }
        QList<qint64> gone;
        while (q.next())
            if (!keep.contains(q.value(0).toLongLong()))
                gone.append(q.value(0).toLongLong());
        q.finish();
        for (qint64 id : gone)
            if (!c.exec(QStringLiteral("delete from DepotD where F_ID = :id"), {{QStringLiteral("id"), id}})) {
                m_error = c.errorString();
                return false;
            }
    }
    const QStringList cols = storeLineColumnList();
    QStringList holders, sets;
    for (const QString& col : cols) {
        holders << QLatin1Char(':') + col;
        sets << col + QStringLiteral(" = :") + col;
    }
    QSqlQuery ins(c.db());
    QSqlQuery upd(c.db());
    // Each statement is prepared on first need, so a save with only kept lines or only new lines
    // prepares just one.
    bool insPrepared = false, updPrepared = false;
    // A new document's lines are written before its header: until the header
    // is there they add nothing to the balance, and SQLite's row triggers would
    // only find that out line by line. Held for those inserts, they stay silent;
    // the header's insert then books every line at once.
    const bool held = !editing && !c.isPostgres();
    if (held && !StockBalance::holdTriggers(c, &m_error))
        return false;
    for (DocumentLine& l : doc.lines) {
        l.code = doc.code;
        if (l.id > 0) {
            if (!updPrepared) {
                if (!upd.prepare(QStringLiteral("update DepotD set ") + sets.join(QLatin1Char(','))
                        + QStringLiteral(" where F_ID = :F_ID"))) {
                    m_error = upd.lastError().text();
                    return false;
                }
                updPrepared = true;
            }
            bindDocumentLine(upd, l);
            upd.bindValue(QStringLiteral(":F_ID"), l.id);
            if (!upd.exec()) {
                m_error = upd.lastError().text();
                return false;
            }
            continue;
        }
        if (c.isPostgres())
            continue; // written below, in batches
        if (!insPrepared) {
            const QString sql = QStringLiteral("insert into DepotD(") + storeLineColumnsText()
                + QStringLiteral(") values(") + holders.join(QLatin1Char(',')) + QLatin1Char(')');
            if (!ins.prepare(sql)) {
                m_error = ins.lastError().text();
                return false;
            }
            insPrepared = true;
        }
        bindDocumentLine(ins, l);
        if (!ins.exec()) {
            m_error = ins.lastError().text();
            return false;
        }
        // The new row's id is kept on the line, so a later edit updates this row instead of
        // inserting it again.
        l.id = ins.lastInsertId().toLongLong();
    }
    if (held && !StockBalance::releaseHold(c, &m_error))
        return false;
    // On PostgreSQL the new lines go in last, after the updates, through the batched insert.
    return !c.isPostgres() || storeInsertLinesPg(c, doc, &m_error);
}

bool DocumentStore::writeHeader(Document& doc, bool editing)
{
    Connection& c = d().connection();
    const DocumentKind* k = DocumentKinds::find(doc.kind);
    // The totals come from the lines PrepareLines kept, so the header matches the stored lines;
    // the product line is not counted.
    double amount = 0, total = 0;
    for (const DocumentLine& l : doc.lines) {
        amount += l.amount;
        total += l.totalPrice;
    }
    doc.amount = amount;
    doc.totalPrice = total;
    // Missing dates default to today's date from Clock.
    if (!doc.makeDate.isValid())
        doc.makeDate = Clock::today();
    if (!doc.date.isValid())
        doc.date = Clock::today();
    SqlParams p {{QStringLiteral("MakeDate"), Dates::sqlDate(doc.makeDate)}, {QStringLiteral("Maker"), doc.maker},
        {QStringLiteral("Auditer"), doc.auditer}, {QStringLiteral("Depot"), doc.depot.trimmed()},
        {QStringLiteral("TotalPrice"), total}, {QStringLiteral("Mem"), doc.mem},
        {QStringLiteral("Client"), doc.client.trimmed()}, {QStringLiteral("date"), Dates::sqlDate(doc.date)}};
    // Assembly kinds write neither the handler nor the original code nor F_amount.
    const bool assembly = doc.isAssemblyKind();
    if (!assembly) {
        p.insert(QStringLiteral("EmpName"), doc.empName);
        p.insert(QStringLiteral("OldCode"), doc.oldCode.trimmed());
        p.insert(QStringLiteral("Amount"), amount);
    }
    if (editing) {
        p.insert(QStringLiteral("ID"), doc.id);
        const QString sql = assembly
            ? QStringLiteral("Update DepotM Set F_MakeDate = :MakeDate,F_Maker = :Maker, F_Auditer = :Auditer,"
                             "F_Depot = :Depot,F_TotalPrice = :TotalPrice, F_Mem = :Mem,F_Client=:Client,"
                             "F_date = :date Where F_ID = :ID")
            : QStringLiteral(
                "Update DepotM Set F_MakeDate = :MakeDate,F_Maker = :Maker, F_Auditer = :Auditer,"
                "F_Depot = :Depot,F_TotalPrice = :TotalPrice, F_EmpName = :EmpName,F_Mem = :Mem,"
                "F_Client=:Client,F_OldCode=:OldCode, F_date = :date, F_amount = :Amount Where F_ID = :ID");
        if (!c.exec(sql, p)) {
            m_error = c.errorString();
            return false;
        }
        return true;
    }
    p.insert(QStringLiteral("Code"), doc.code);
    p.insert(QStringLiteral("Flag"), doc.kind);
    // An unknown kind falls back to 1 for F_OperFlag.
    p.insert(QStringLiteral("OperFlag"), k ? k->operFlag : 1);
    const QString sql = assembly
        ? QStringLiteral("Insert into DepotM(F_Code,F_MakeDate,F_Maker,F_Auditer,F_Depot, F_TotalPrice,F_Mem,F_Flag,"
                         "F_Client,F_OperFlag,F_date) Values(:Code,:MakeDate,:Maker,:Auditer,:Depot,:TotalPrice,:Mem,"
                         ":Flag,:Client,:OperFlag,:date)")
        : QStringLiteral("Insert into DepotM(F_Code,F_MakeDate,F_Maker,F_Auditer,F_Depot,F_totalPrice, F_EmpName,F_Mem,"
                         "F_Flag,F_Client,F_OldCode,F_OperFlag,F_date,F_amount) Values(:Code,:MakeDate,:Maker,:Auditer,"
                         ":Depot,:TotalPrice, :EmpName,:Mem,:Flag,:Client,:OldCode,:OperFlag,:date,:Amount)");
    const qint64 id = c.insertReturningId(sql, p);
    // A negative id marks a failed insert, with the reason in the connection's error string.
    if (id < 0) {
        m_error = c.errorString();
        return false;
    }
    doc.id = id;
    return true;
}

// Only assembly kinds are handled. An edit first updates the stored F_flag 1 row; a new document,
// or an edit that finds no such row, inserts one. A missing product is written as an empty line,
// so every saved document of these kinds has its product row.
bool DocumentStore::writeProduct(Document& doc, bool editing)
{
    if (!doc.isAssemblyKind())
        return true;
    Connection& c = d().connection();
    DocumentLine p = doc.product.value_or(DocumentLine());
    p.flag = 1;
    p.code = doc.code;
    const SqlParams params {{QStringLiteral("Code"), doc.code}, {QStringLiteral("goodCode"), p.goodCode.trimmed()},
        {QStringLiteral("goodName"), p.goodName.trimmed()}, {QStringLiteral("type"), p.type.trimmed()},
        {QStringLiteral("spec"), p.spec.trimmed()}, {QStringLiteral("unit"), p.unit.trimmed()},
        {QStringLiteral("address"), p.address}, {QStringLiteral("price"), p.price},
        {QStringLiteral("amount"), p.amount}, {QStringLiteral("totalprice"), p.totalPrice},
        {QStringLiteral("CBprice"), p.cbPrice}};
    if (editing) {
        QSqlQuery q(c.db());
        if (!Sql::exec(q,
                QStringLiteral("Update DepotD Set F_goodcode = :goodCode,F_goodName = :goodName, F_type = :type,"
                               "F_spec = :spec,F_unit = :unit,F_address = :address, F_price = :price,"
                               "F_amount = :amount,F_totalprice = :totalprice, F_CBprice = :CBprice Where "
                               "((F_code = :Code)and(F_flag = 1))"),
                params)) {
            m_error = q.lastError().text();
            return false;
        }
        // No row matched: the edited document had no product row yet, so control falls through to
        // the insert.
        if (q.numRowsAffected() > 0) {
            doc.product = p;
            return true;
        }
    }
    const qint64 id
        = c.insertReturningId(QStringLiteral("Insert into DepotD(F_Code,F_goodcode,F_goodName,F_type,F_spec, F_unit,"
                                             "F_address,F_price,F_amount,F_totalprice,F_CBprice,F_flag) Values(:Code,"
                                             ":goodCode,:goodName,:type,:spec,:unit,:address,:price, :amount,"
                                             ":totalprice,:CBprice,1)"),
            params);
    if (id < 0) {
        m_error = c.errorString();
        return false;
    }
    p.id = id;
    doc.product = p;
    return true;
}

// Passed leaves the transaction open for the caller. Any other outcome rolls back before the
// message, so no lock is held while the message is shown.
DocumentStore::Result DocumentStore::stockAfterChange(StockChange& change, Transaction& tx, int decimals)
{
    const auto outcome = change.compare(decimals, &m_shortfall, &m_error);
    if (outcome == AvailabilityCheck::Passed)
        return Done;
    tx.rollback();
    if (outcome == AvailabilityCheck::Refused) {
        ShowMess(AvailabilityCheck::refusalText(m_shortfall, decimals), Messenger::Error);
        return Refused;
    }
    ShowMess(saveFailText(m_error), Messenger::Error);
    return Failed;
}

DocumentStore::Result DocumentStore::remove(const QString& code)
{
    // Uses default options: the system's negative-stock switch and quantity decimals.
    return remove(code, SaveOptions());
}

// Uses the same lock and checks as an edit: the header is reread by code, rights are checked on
// its kind and depots, and an audited document is refused. Then, with negative stock off, the
// document's pairs are measured, the whole document is logged, the header and lines are deleted,
// and the pairs are compared. Example: deleting a receipt of 10 from a depot holding 4 leaves -6
// and is refused.
DocumentStore::Result DocumentStore::remove(const QString& code0, const SaveOptions& options)
{
    m_error.clear();
    m_shortfall = {};
    const QString code = code0.trimmed();
    if (!Rights::require(m_ctx, Session::Right::Delete))
        return Forbidden;
    const SysOptions& opt = m_ctx.opts();
    const bool negative = options.negativeStock.value_or(opt.negativeStock);
    const int decimals = options.quantityDecimals.value_or(opt.iAmount);
    Connection& c = d().connection();
    // The lock of every save: the audit state read here is the one the delete acts on.
    Transaction tx(c, Transaction::Serialized);
    if (!tx.isActive()) {
        m_error = tx.errorString();
        ShowMess(saveFailText(m_error), Messenger::Error);
        return Failed;
    }
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, QStringLiteral("select F_CheckFlag, F_Flag, F_Depot, F_Client from DepotM where F_Code = :code"),
            {{QStringLiteral("code"), code}})) {
        m_error = q.lastError().text();
        ShowMess(saveFailText(m_error), Messenger::Error);
        return Failed;
    }
    // A missing document returns NotFound without a message.
    if (!q.next())
        return NotFound;
    const bool audited = q.value(0).toInt() == 1;
    const int kind = q.value(1).toInt();
    const QString depot = q.value(2).toString();
    const QString client = q.value(3).toString();
    q.finish();
    QString refusal;
    if (const Result r = permits(kind, depot, client, true, &refusal); r != Done) {
        tx.rollback();
        return storeRefused(m_ctx, r, refusal);
    }
    if (audited) {
        ShowMess(auditedText(), Messenger::Warning);
        return Audited;
    }
    StockChange change(c);
    if (!negative) {
        QStringList goods;
        if (!storedGoods(code, goods)) {
            ShowMess(saveFailText(m_error), Messenger::Error);
            return Failed;
        }
        change.add(kind, depot, client, goods);
        if (!change.measureBefore(&m_error)) {
            ShowMess(saveFailText(m_error), Messenger::Error);
            return Failed;
        }
    }
    q.finish();
    // The deleted document stays in the log, whole, so it can be brought back.
    QString before;
    // The log is written before the delete, while the snapshot can still be read; if it fails,
    // nothing is deleted.
    if (!storedSnapshot(code, before)
        || !logChange(QStringLiteral("document-delete"), code, kind, QStringLiteral("删除"), before)) {
        tx.rollback();
        ShowMess(saveFailText(m_error), Messenger::Error);
        return Failed;
    }
    const SqlParams p {{QStringLiteral("code"), code}};
    // The header is deleted first, then every line of the code, the product row included.
    if (!c.exec(QStringLiteral("Delete From DepotM Where F_Code = :code "), p)
        || !c.exec(QStringLiteral("Delete From DepotD Where F_Code = :code "), p)) {
        m_error = c.errorString();
        tx.rollback();
        ShowMess(saveFailText(m_error), Messenger::Error);
        return Failed;
    }
    if (!negative) {
        // Deleting a receipt takes back what it brought in.
        if (const Result r = stockAfterChange(change, tx, decimals); r != Done)
            return r;
    }
    if (!tx.commit()) {
        m_error = tx.errorString();
        ShowMess(saveFailText(m_error), Messenger::Error);
        return Failed;
    }
    return Done;
}

// Sets or clears the audit mark under the lock. seen, when given, is the state the caller last
// showed; if it differs from the stored state, Changed is returned instead of acting. The update
// also requires the state read here, so a change made in between by a writer outside the lock
// gives zero rows and Changed.
DocumentStore::Result DocumentStore::setAudit(
    const QString& code0, const QString& operName, bool audited, std::optional<bool> seen)
{
    m_error.clear();
    const QString code = code0.trimmed();
    // Auditing needs the audit right; taking an audit back needs an administrator.
    if (audited ? !Rights::require(m_ctx, Session::Right::Audit) : !Rights::requireAdmin(m_ctx, Rights::unauditText()))
        return Forbidden;
    Connection& c = d().connection();
    // Under the lock of saves and deletes: an edit or delete in progress finishes
    // first, and the state read here is the one the update below insists on.
    Transaction tx(c, Transaction::Serialized);
    if (!tx.isActive()) {
        m_error = tx.errorString();
        ShowMess(FailureText::withReason(DataModule::execFailText(), m_error), Messenger::Error);
        return Failed;
    }
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!Sql::exec(q,
            QStringLiteral(
                "select COALESCE(F_CheckFlag,0), F_Flag, F_Depot, F_Client from DepotM where F_Code = :code"),
            {{QStringLiteral("code"), code}})) {
        m_error = q.lastError().text();
        ShowMess(FailureText::withReason(DataModule::execFailText(), m_error), Messenger::Error);
        return Failed;
    }
    if (!q.next()) {
        // The deleted message is shown only to a caller that passed seen.
        if (seen)
            ShowMess(deletedText(), Messenger::Warning);
        return NotFound;
    }
    const int state = q.value(0).toInt();
    const bool isAudited = state == 1;
    const int kind = q.value(1).toInt();
    const QString depot = q.value(2).toString();
    const QString client = q.value(3).toString();
    q.finish();
    QString refusal;
    if (const Result r = permits(kind, depot, client, true, &refusal); r != Done) {
        tx.rollback();
        return storeRefused(m_ctx, r, refusal);
    }
    if (audited && isAudited) {
        ShowMess(alreadyAuditedText(), Messenger::Warning);
        // Auditing an audited document gives Audited, or Changed when the caller saw it unaudited.
        return seen && !*seen ? Changed : Audited;
    }
    // Example: unauditing with seen true a document that is found unaudited gives Changed and
    // writes nothing.
    if (seen && *seen != isAudited) {
        ShowMess(changedText(), Messenger::Warning);
        return Changed;
    }
    QString before;
    // The snapshot and the log entry come before the update; if either fails, the mark is left as
    // it was.
    if (!storedSnapshot(code, before)
        || !logChange(audited ? QStringLiteral("document-audit") : QStringLiteral("document-unaudit"), code, kind,
            audited ? QStringLiteral("审核") : QStringLiteral("取消审核"), before)) {
        tx.rollback();
        ShowMess(FailureText::withReason(DataModule::execFailText(), m_error), Messenger::Error);
        return Failed;
    }
    SqlParams p {
        {QStringLiteral("auditer"), operName}, {QStringLiteral("code"), code}, {QStringLiteral("state"), state}};
    QString sql = QStringLiteral("update DepotM Set ");
    // Assembly and dismantling move to the list of the day they are audited on.
    if (kind == 12 || kind == 13) {
        sql += QStringLiteral("F_Date = :today,");
        p.insert(QStringLiteral("today"), Dates::sqlDate(Clock::today()));
    }
    // The state is bound as read, and COALESCE makes a null mark match 0.
    sql += QStringLiteral("F_Auditer = :auditer,F_CheckFlag = ") + (audited ? QLatin1Char('1') : QLatin1Char('0'))
        + QStringLiteral(" Where F_Code = :code and COALESCE(F_CheckFlag,0) = :state");
    if (!Sql::exec(q, sql, p)) {
        m_error = q.lastError().text();
        ShowMess(FailureText::withReason(DataModule::execFailText(), m_error), Messenger::Error);
        return Failed;
    }
    // A writer that does not take the lock (an older program) may still have got there first.
    if (q.numRowsAffected() < 1) {
        tx.rollback();
        ShowMess(changedText(), Messenger::Warning);
        return Changed;
    }
    if (!tx.commit()) {
        m_error = tx.errorString();
        ShowMess(FailureText::withReason(DataModule::execFailText(), m_error), Messenger::Error);
        return Failed;
    }
    return Done;
}

DocumentStore::Result DocumentStore::audit(const QString& code, const QString& operName, std::optional<bool> seen)
{
    return setAudit(code, operName, true, seen);
}

DocumentStore::Result DocumentStore::unaudit(const QString& code, const QString& operName, std::optional<bool> seen)
{
    return setAudit(code, operName, false, seen);
}

// The header and then the lines are read by the trimmed code, and rights are checked on the header
// before any line is read. For assembly kinds the F_flag 1 row becomes doc.product; all other rows
// go to doc.lines in F_ID order. out is assigned only on Done.
DocumentStore::Result DocumentStore::load(const QString& code0, Document& out)
{
    m_error.clear();
    const QString code = code0.trimmed();
    QSqlQuery q(d().db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, QStringLiteral("select * from DepotM where F_Code = :code"), {{QStringLiteral("code"), code}})) {
        m_error = q.lastError().text();
        return Failed;
    }
    if (!q.next())
        return NotFound;
    const QSqlRecord r = q.record();
    Document doc = headerFromRecord(r);
    q.finish();
    // Reading asks what the lists ask: the kind's action and the header depot.
    QString refusal;
    if (const Result allowed = permits(doc.kind, doc.depot, doc.client, false, &refusal); allowed != Done) {
        // permits() reports Failed without a message of its own, so the data module's last
        // database error is used.
        if (allowed == Failed)
            m_error = m_ctx.data().lastDbError();
        return storeRefused(m_ctx, allowed, refusal);
    }
    if (!Sql::exec(q, QStringLiteral("select * from DepotD where F_code = :code order by F_ID"),
            {{QStringLiteral("code"), code}})) {
        m_error = q.lastError().text();
        return Failed;
    }
    while (q.next()) {
        DocumentLine l = storeLineFromRecord(q.record());
        if (l.flag == 1 && doc.isAssemblyKind())
            doc.product = l;
        else
            doc.lines.append(l);
    }
    out = doc;
    return Done;
}

std::optional<Document> DocumentStore::load(const QString& code)
{
    Document doc;
    // Any result other than Done gives nullopt, with the reason left in m_error.
    if (load(code, doc) != Done)
        return std::nullopt;
    return doc;
}

// The header columns are mapped by name, and an absent column reads as empty or 0. checked is true
// only when F_CheckFlag is exactly 1.
Document DocumentStore::headerFromRecord(const QSqlRecord& r)
{
    Document doc;
    doc.id = storeRecordValue(r, "F_ID").toLongLong();
    doc.code = storeRecordValue(r, "F_Code").toString();
    doc.kind = storeRecordValue(r, "F_Flag").toInt();
    doc.depot = storeRecordValue(r, "F_Depot").toString();
    doc.client = storeRecordValue(r, "F_Client").toString();
    doc.makeDate = Dates::toDate(storeRecordValue(r, "F_MakeDate"));
    doc.date = Dates::toDate(storeRecordValue(r, "F_Date"));
    doc.maker = storeRecordValue(r, "F_Maker").toString();
    doc.auditer = storeRecordValue(r, "F_Auditer").toString();
    doc.empName = storeRecordValue(r, "F_EmpName").toString();
    doc.oldCode = storeRecordValue(r, "F_OldCode").toString();
    doc.mem = storeRecordValue(r, "F_Mem").toString();
    doc.checked = storeRecordValue(r, "F_CheckFlag").toInt() == 1;
    doc.totalPrice = storeRecordValue(r, "F_TotalPrice").toDouble();
    doc.amount = storeRecordValue(r, "F_amount").toDouble();
    return doc;
}

namespace {
// The header columns and the product line of an assembly or dismantling, under
// the names the templates use. The header's F_amount is left out: these kinds do
// not write it, and the product's quantity goes by that name.
QString storeAssemblySql(const Session& s, bool oneDocument)
{
    // The left join with COALESCE(d.F_flag,0) = 1 in the where clause keeps only documents that
    // have a product row; a document without one appears in no list.
    return QStringLiteral(
               "select m.F_ID,m.F_Code,m.F_Depot,m.F_Client,m.F_MakeDate,m.F_Maker,m.F_Date,m.F_Auditer,"
               "m.F_EmpName,m.F_TotalPrice,m.F_CheckFlag,m.F_OldCode,m.F_Flag,m.F_OperFlag,m.F_OutDepot,m.F_Mem,"
               "d.F_goodcode,d.F_goodname,d.F_type,d.F_spec,d.F_address,d.F_unit,d.F_price,d.F_amount,"
               "d.F_totalprice as F_totalprice1,d.F_CBprice,d.F_flag as F_flag1 from depotM as m left join depotD as "
               "d on m.F_code = d.F_code where (COALESCE(d.F_flag,0) = 1)and(COALESCE(m.F_Flag,0) = :kind)")
        + s.headerDepotClause()
        + (oneDocument ? QStringLiteral("And m.F_Code = :code ") : QStringLiteral("And m.F_date = :listDate "))
        + QStringLiteral("Order By m.F_Code");
}
} // namespace

// The records of one kind's list of a day, under the rights check of load().
DocumentStore::Result DocumentStore::listRecords(
    int kind, const QDate& date, const QString& sql, QList<QSqlRecord>& out)
{
    // permits() is called without depot names. The depot rule comes from the statement's depot
    // clause, filled from the session's depot parameters.
    m_error.clear();
    out.clear();
    QString refusal;
    if (const Result allowed = permits(kind, QString(), QString(), false, &refusal); allowed != Done) {
        if (allowed == Failed)
            m_error = d().lastDbError();
        return storeRefused(m_ctx, allowed, refusal);
    }
    SqlParams p = m_ctx.who().depotParams();
    p.insert(QStringLiteral("kind"), kind);
    p.insert(QStringLiteral("listDate"), Dates::sqlDate(date));
    QSqlQuery q(d().db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, sql, p)) {
        m_error = q.lastError().text();
        return Failed;
    }
    while (q.next())
        out << q.record();
    // An error while stepping through the rows clears what was read, so callers never get a
    // partial list.
    if (q.lastError().isValid()) {
        m_error = q.lastError().text();
        out.clear();
        return Failed;
    }
    return Done;
}

DocumentStore::Result DocumentStore::dayList(int kind, const QDate& date, QList<QSqlRecord>& out)
{
    return listRecords(kind, date,
        QStringLiteral("Select * from DepotM Where (COALESCE(F_Flag,0) = :kind)") + m_ctx.who().documentDepotClause()
            + QStringLiteral("And F_date = :listDate Order By F_Code"),
        out);
}

DocumentStore::Result DocumentStore::assemblyDayList(int kind, const QDate& date, QList<QSqlRecord>& out)
{
    return listRecords(kind, date, storeAssemblySql(m_ctx.who(), false), out);
}

// The header and the lines are read as row sets. A record is rebuilt from the header row so that
// headerFromRecord and permits() can judge the document. On a refusal or failure the row sets are
// emptied. The lines come in F_ID order only when orderedLines is set.
DocumentStore::Result DocumentStore::printData(const QString& code, bool orderedLines, RowSet& header, RowSet& lines)
{
    m_error.clear();
    header = RowSet();
    lines = RowSet();
    const SqlParams p {{QStringLiteral("code"), code}};
    QSqlQuery q(d().db());
    if (!Sql::exec(q, QStringLiteral("select * from DepotM where F_Code = :code"), p)
        || !RowSet::fromQuery(q, header)) {
        m_error = q.lastError().text();
        return Failed;
    }
    if (header.rows.isEmpty())
        return NotFound;
    // q.record() supplies the column names; the values are copied in from the row set, whose rows
    // were already read.
    QSqlRecord r = q.record();
    for (int i = 0; i < header.columns.size(); ++i)
        r.setValue(i, header.rows.first().at(i));
    const Document doc = headerFromRecord(r);
    QString refusal;
    if (const Result allowed = permits(doc.kind, doc.depot, doc.client, false, &refusal); allowed != Done) {
        if (allowed == Failed)
            m_error = d().lastDbError();
        header = RowSet();
        return storeRefused(m_ctx, allowed, refusal);
    }
    if (!Sql::exec(q,
            QStringLiteral("select * from DepotD where F_code = :code")
                + (orderedLines ? QStringLiteral(" order by F_ID") : QString()),
            p)
        || !RowSet::fromQuery(q, lines)) {
        m_error = q.lastError().text();
        header = RowSet();
        lines = RowSet();
        return Failed;
    }
    return Done;
}

DocumentStore::Result DocumentStore::assemblyPrintData(int kind, const QString& code, RowSet& header, RowSet& lines)
{
    m_error.clear();
    header = RowSet();
    lines = RowSet();
    QString refusal;
    // Only the kind's right is checked first; the depot rule is in the statement, so a document of
    // another depot gives no header row and NotFound, not Forbidden.
    if (const Result allowed = permits(kind, QString(), QString(), false, &refusal); allowed != Done) {
        if (allowed == Failed)
            m_error = d().lastDbError();
        return storeRefused(m_ctx, allowed, refusal);
    }
    // The header depot clause leaves out a document of a depot the operator may not use.
    SqlParams p = m_ctx.who().depotParams();
    p.insert(QStringLiteral("kind"), kind);
    p.insert(QStringLiteral("code"), code);
    QSqlQuery q(d().db());
    if (!Sql::exec(q, storeAssemblySql(m_ctx.who(), true), p) || !RowSet::fromQuery(q, header)) {
        m_error = q.lastError().text();
        return Failed;
    }
    if (header.rows.isEmpty())
        return NotFound;
    // Only the component lines are read here; the product arrives in the header row.
    if (!Sql::exec(q,
            QStringLiteral("select * from DepotD where (COALESCE(F_flag,0) <> 1)and(F_code = :code) order by F_ID"),
            {{QStringLiteral("code"), code}})
        || !RowSet::fromQuery(q, lines)) {
        m_error = q.lastError().text();
        header = RowSet();
        lines = RowSet();
        return Failed;
    }
    return Done;
}

// Gives the date of the day list that shows the document, after the same read rights as load().
DocumentStore::Result DocumentStore::listDate(const QString& code, QDate& date)
{
    m_error.clear();
    QSqlQuery q(d().db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, QStringLiteral("select * from DepotM where F_Code = :code"),
            {{QStringLiteral("code"), code.trimmed()}})) {
        m_error = q.lastError().text();
        return Failed;
    }
    if (!q.next())
        return NotFound;
    const QSqlRecord r = q.record();
    q.finish();
    const Document doc = headerFromRecord(r);
    QString refusal;
    if (const Result allowed = permits(doc.kind, doc.depot, doc.client, false, &refusal); allowed != Done) {
        if (allowed == Failed)
            m_error = d().lastDbError();
        return storeRefused(m_ctx, allowed, refusal);
    }
    date = Dates::toDate(r.value(r.indexOf(QStringLiteral("F_Date"))));
    return Done;
}
