/*
 * Reads goods rows from t_goods, proposes codes for them, and validates, saves, deletes and
 * searches them. The work covers their opening stock in t_begDept and the DepotD document lines
 * that repeat a good's code and descriptions. goodsCheck holds the shared checks. validate and
 * check run it directly, and save runs it twice: once without the database before writing, then
 * with the duplicate test inside a serialized transaction. That transaction holds the opening
 * lines, the goods row, the DepotD updates and the log entries, and commits only when all of them
 * succeed. searchSql and categoryClause build the list filter with bound LIKE patterns.
 */
#include "goodsservice.h"

#include "app/messenger.h"
#include "app/rights.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/failuretext.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "data/valuelimits.h"
#include "likepattern.h"
#include "log/operationlog.h"
#include "storednumber.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <tuple>

namespace {
QVariant goodsRecordValue(const QSqlRecord& r, const QString& name)
{
    // A column that was not selected gives an invalid QVariant, which the callers turn into empty
    // text, zero or an empty number.
    const int i = r.indexOf(name);
    return i < 0 ? QVariant() : r.value(i);
}

int goodsColumnWidth(const QString& table, const QString& column)
{
    // Gives 0 when the schema does not know the column, and proposalAfter treats 0 as no width
    // limit.
    const Schema::Column* c = Schema::column(table, column);
    return c ? c->width : 0;
}
} // namespace

GoodsRecord GoodsRecord::fromRecord(const QSqlRecord& r)
{
    GoodsRecord g;
    auto s = [&](const char* n) { return goodsRecordValue(r, QString::fromLatin1(n)).toString(); };
    // Numbers come back as optionals; only the opening total is forced to 0 when absent.
    auto d = [&](const char* n) { return StoredNumber::fromVariant(goodsRecordValue(r, QString::fromLatin1(n))); };
    g.id = goodsRecordValue(r, QStringLiteral("F_ID")).toLongLong();
    g.code = s("F_Code");
    g.name = s("F_Name");
    g.type = s("F_Type");
    g.spec = s("F_Spec");
    g.unit = s("F_Unit");
    g.barcode = s("F_Barcode");
    g.enterPrice = d("F_EnterPrice");
    g.salePrice = d("F_SalePrice");
    g.begAmount = d("F_BegAmount").value_or(0);
    g.deptUp = d("F_DeptUp");
    g.deptDown = d("F_DeptDown");
    g.depot = s("F_Depot");
    g.mem = s("F_Mem");
    g.flag = goodsRecordValue(r, QStringLiteral("F_Flag")).toInt() != 0;
    g.address = s("F_address");
    // ZF1..ZF5 fill zf[0..4], SZ1..SZ3 fill sz[0..2] and RQ1..RQ3 fill rq[0..2].
    for (int i = 0; i < 5; ++i)
        g.zf[i] = goodsRecordValue(r, QStringLiteral("F_ZF%1").arg(i + 1)).toString();
    for (int i = 0; i < 3; ++i)
        g.sz[i] = StoredNumber::fromVariant(goodsRecordValue(r, QStringLiteral("F_SZ%1").arg(i + 1)));
    for (int i = 0; i < 3; ++i) {
        const QDate dt = Dates::toDate(goodsRecordValue(r, QStringLiteral("F_RQ%1").arg(i + 1)));
        // A blank date becomes an invalid QDate, and save writes Dates::emptyDate() for an invalid
        // date.
        g.rq[i] = Dates::isBlank(dt) ? QDate() : dt;
    }
    return g;
}

QString GoodsService::saveFailText(const QString& reason)
{
    return FailureText::withReason(saveFailText(), reason);
}

QString GoodsService::nextCodeAfter(const QString& code)
{
    // Codes of three characters or fewer, including an empty one, start the series again at
    // "0001".
    if (code.size() <= 3)
        return QStringLiteral("0001");
    // The last four characters must all be digits. "G0012" gives "G0013", "AB9999" wraps to
    // "AB0000", and "AB12X" gives an empty string, which callers read as a code that cannot be
    // counted on.
    const QString tail = code.right(4);
    for (const QChar ch : tail)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return QString();
    const int n = (tail.toInt() + 1) % 10000;
    return code.left(code.size() - 4) + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString GoodsService::proposalAfter(const QString& lastCode)
{
    const QString last = lastCode.trimmed();
    QString code = nextCodeAfter(last);
    if (!code.isEmpty())
        return code;
    // A last code that does not end in four digits cannot be counted on: start
    // a series of its own behind it, as long as that still fits the column.
    code = last + QStringLiteral("0001");
    // Length is counted in code points. With last code "KIT-A" and a width of 8, "KIT-A0001" has 9
    // code points, so the proposal falls back to "0001".
    const int width = goodsColumnWidth(QStringLiteral("t_goods"), QStringLiteral("F_Code"));
    return width > 0 && code.toUcs4().size() > width ? QStringLiteral("0001") : code;
}

QString GoodsService::proposeCode(const ServiceContext& ctx)
{
    // The base is the code of the row with the highest F_ID, not the highest code.
    QString code
        = proposalAfter(ctx.data().GetSqlStr(QStringLiteral("select F_code from t_goods order by F_ID desc LIMIT 1")));
    // Codes typed by hand may already hold the proposal; count on to a free one
    // (the codes of the same series are read once).
    QStringList taken;
    // Only codes with the same head and the same length can be reached by counting on. For "G0013"
    // that means codes starting with "G" and five long. For "0001" the head is empty, so every
    // four-character code is read.
    ctx.data().FillList(QStringLiteral("select F_code from t_goods where F_code like :head")
            + LikePattern::escapeClause() + QStringLiteral("and Length(F_code) = :len"),
        taken,
        {{QStringLiteral("head"), LikePattern::prefix(code.left(code.size() - 4))},
            {QStringLiteral("len"), int(code.toUcs4().size())}});
    const QSet<QString> used(taken.cbegin(), taken.cend());
    // The loop is capped at 10000 steps, one full turn of the four-digit counter, so it ends even
    // when every number of the series is taken.
    for (int i = 0; i < 10000 && used.contains(code); ++i)
        code = nextCodeAfter(code);
    return code;
}

namespace {
// The save's checks on the data module and with the captions of the session given.
// *limits tells a refusal by the value rule (shown as an error) from the others.
GoodsService::Field goodsCheck(DataModule& d, const Session& session, const GoodsRecord& g, qint64 editingId,
    bool duplicateTest, QString* message, bool* limits = nullptr)
{
    bool limitsRefused = false;
    // Callers that do not ask for the flag get a local one, so *limits can always be written.
    if (!limits)
        limits = &limitsRefused;
    *limits = false;
    using F = GoodsService;
    const QString code = g.code.trimmed();
    if (code.isEmpty()) {
        *message = QStringLiteral("当前货品编号不能为空！");
        return F::CodeField;
    }
    // A code shorter than four characters is checked whole, so "12" passes and "A1" is refused.
    for (const QChar ch : code.right(4))
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) {
            *message = QStringLiteral("采用自动编号，货品编号最后四位必须全为数字！");
            return F::CodeField;
        }
    if (g.name.trimmed().isEmpty()) {
        *message = QStringLiteral("当前货品名称不能为空！");
        return F::NameField;
    }
    // Skipped when duplicateTest is false, so the first pass of save runs no query.
    if (duplicateTest) {
        QSqlQuery q(d.db());
        if (!Sql::exec(
                q, QStringLiteral("Select F_ID From t_Goods Where F_Code = :code"), {{QStringLiteral("code"), code}})) {
            *message = FailureText::withReason(DataModule::execFailText(), q.lastError().text());
            return F::CodeField;
        }
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            // The row being edited is excluded. For a new good editingId is 0, so any stored row
            // with the code counts.
            if (id > 0 && id != editingId) {
                *message = GoodsService::duplicateText();
                return F::CodeField;
            }
        }
    }
    // What the columns cannot hold is refused here, the same on both backends.
    struct Check
    {
        QString text;
        const char* column;
        const char* label;
        GoodsService::Field field;
    };
    const Check checks[] = {
        {code, "F_Code", "货品编码", F::CodeField},
        {g.name.trimmed(), "F_Name", "货品名称", F::NameField},
        {g.type.trimmed(), "F_Type", "货品类型", F::TypeField},
        {g.spec.trimmed(), "F_Spec", "商品规格", F::SpecField},
        {g.unit.trimmed(), "F_Unit", "计量单位", F::UnitField},
        {g.barcode.trimmed(), "F_Barcode", "货品条码", F::BarcodeField},
        {g.depot.trimmed(), "F_Depot", "默认仓库", F::DepotField},
        {g.address.trimmed(), "F_address", "产地", F::AddressField},
        {g.mem, "F_Mem", "备注", F::MemoField},
    };
    const QString table = QStringLiteral("t_goods");
    // The first refusal ends the check, so at most one message comes back; the checks run in the
    // order the array lists them.
    for (const Check& c : checks) {
        *message = ValueLimits::textRefusal(QString::fromUtf8(c.label), table, QString::fromLatin1(c.column), c.text);
        if (!message->isEmpty()) {
            *limits = true;
            return c.field;
        }
    }
    for (int i = 0; i < 5; ++i) {
        // The first five session captions name ZF1..ZF5, and a blank caption falls back to a
        // generic label.
        const QString caption = session.zfCaptions[i].trimmed();
        *message = ValueLimits::textRefusal(caption.isEmpty() ? QStringLiteral("字符项") : caption, table,
            QStringLiteral("F_ZF%1").arg(i + 1), g.zf[i]);
        if (!message->isEmpty()) {
            *limits = true;
            return F::UserField;
        }
    }
    const QList<std::tuple<const char*, const char*, std::optional<double>>> numbers {
        {"成本价", "F_EnterPrice", g.enterPrice},
        {"参考售价", "F_SalePrice", g.salePrice},
        {"库存上限", "F_DeptUp", g.deptUp},
        {"库存下限", "F_DeptDown", g.deptDown},
    };
    for (const auto& [label, column, value] : numbers) {
        // An empty number has nothing to refuse. message is still empty at this point, because
        // every earlier refusal has already returned.
        if (value)
            *message = ValueLimits::numberRefusal(QString::fromUtf8(label), table, QString::fromLatin1(column), *value);
        if (!message->isEmpty()) {
            *limits = true;
            return F::NumberField;
        }
    }
    static const char* const szNames[] = {"数值项一", "数值项二", "数值项三"};
    for (int i = 0; i < 3; ++i) {
        // Captions 5..7 belong to SZ1..SZ3 and come after the five text items.
        const QString caption = session.zfCaptions[5 + i].trimmed();
        if (g.sz[i])
            *message = ValueLimits::numberRefusal(caption.isEmpty() ? QString::fromUtf8(szNames[i]) : caption, table,
                QStringLiteral("F_SZ%1").arg(i + 1), *g.sz[i]);
        if (!message->isEmpty()) {
            *limits = true;
            return F::UserField;
        }
    }
    return F::NoField;
}
} // namespace

GoodsService::Field GoodsService::validate(const ServiceContext& ctx, const GoodsRecord& g, qint64 editingId)
{
    QString message;
    bool limits = false;
    // validate always runs the duplicate test and shows the message itself.
    const Field f = goodsCheck(ctx.data(), ctx.who(), g, editingId, true, &message, &limits);
    if (f != NoField)
        ShowMess(message,
            limits || message.startsWith(DataModule::execFailText()) ? Messenger::Error : Messenger::Information);
    return f;
}

GoodsService::Field GoodsService::check(
    const ServiceContext& ctx, const GoodsRecord& g, qint64 editingId, bool duplicateTest, QString* message)
{
    // Unlike validate, this shows nothing and does not tell whether a refusal came from the value
    // rules; the caller shows message.
    return goodsCheck(ctx.data(), ctx.who(), g, editingId, duplicateTest, message);
}

bool GoodsService::openingLines(const ServiceContext& ctx, const QString& code, QList<OpeningStockLine>& lines)
{
    // Cleared first, so after a failed query the caller holds only the lines read before it.
    lines.clear();
    DataModule& d = ctx.data();
    QSqlQuery q(d.db());
    if (!d.OpenQry(q, QStringLiteral("select * from t_begDept where F_goodcode = :code order by F_ID"),
            {{QStringLiteral("code"), code}}))
        return false;
    while (q.next()) {
        OpeningStockLine l;
        l.id = q.value(QStringLiteral("F_ID")).toLongLong();
        l.depot = q.value(QStringLiteral("F_Depot")).toString();
        l.amount = q.value(QStringLiteral("F_Amount")).toDouble();
        l.price = q.value(QStringLiteral("F_Price")).toDouble();
        lines << l;
    }
    QStringList missing;
    // Every depot in the code list that has no stored line for this good gets a line with only its
    // depot set, so it can be filled in.
    if (!d.FillList(QStringLiteral("select f_name from t_code where F_type = ('depot') and (not (f_name in (select "
                                   "f_depot from t_begDept where f_goodcode = :code and f_depot is not null))) "
                                   "order by F_ID"),
            missing, {{QStringLiteral("code"), code}}))
        return false;
    for (const QString& depot : missing) {
        OpeningStockLine l;
        l.depot = depot;
        lines << l;
    }
    const Session& s = ctx.who();
    // Lines of depots the session may not use are dropped from what the window gets, and save
    // never sees or changes those rows.
    lines.removeIf([&](const OpeningStockLine& l) { return !s.mayUseDepot(l.depot); });
    return true;
}

namespace {
// The insert or update ran into the unique index on the goods code.
bool goodsUniqueViolation(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    if (code == QLatin1String("23505")) // PostgreSQL unique_violation
        return true;
    // SQLite reports SQLITE_CONSTRAINT_UNIQUE, or the primary code with its text.
    return code == QLatin1String("2067")
        || (code == QLatin1String("19") && e.databaseText().contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive));
}

enum class GoodsWrite { Done, Refused, Duplicate, Failed };
} // namespace

bool GoodsService::save(const ServiceContext& ctx, GoodsRecord& g, const QList<OpeningStockLine>& lines,
    const QString& previousCode, bool autoCode, Field* badField)
{
    const bool editMode = g.id > 0;
    if (badField)
        *badField = NoField;
    // A line the save would write must lie in a depot the operator may use; the
    // lines of other depots are not shown to him and stay as they are.
    bool allowed = Rights::require(ctx, Session::Right::Goods);
    // Only lines that exist or carry a quantity need the depot right, so an empty new line does
    // not block the save.
    for (const OpeningStockLine& l : lines)
        if (allowed && (l.id > 0 || l.amount != 0))
            allowed = Rights::requireDepot(ctx, l.depot);
    if (!allowed) {
        if (badField)
            *badField = Forbidden;
        return false;
    }
    DataModule& data = ctx.data();
    const Session& session = ctx.who();
    QString message;
    bool limits = false;
    // The checks that need no database come first; the duplicate test runs in the transaction.
    Field f = goodsCheck(data, session, g, g.id, false, &message, &limits);
    if (f != NoField)
        ShowMess(message, limits ? Messenger::Error : Messenger::Information);
    QStringList depots;
    if (f == NoField)
        for (const OpeningStockLine& l : lines) {
            // Zero lines are skipped here. Two non-zero lines naming the same depot are refused,
            // as is a blank depot or one the column cannot hold.
            if (l.amount == 0)
                continue;
            if (depots.contains(l.depot)) {
                ShowMess(QStringLiteral("仓库“%1”有两行期初库存，请合并为一行！").arg(l.depot), Messenger::Information);
                f = OpeningField;
                break;
            }
            if (l.depot.trimmed().isEmpty()
                || !ValueLimits::textProblem(QStringLiteral("t_begDept"), QStringLiteral("F_Depot"), l.depot)
                        .isEmpty()) {
                ShowMess(QStringLiteral("期初库存的仓库名称无效：“%1”").arg(l.depot), Messenger::Information);
                f = OpeningField;
                break;
            }
            depots << l.depot;
        }
    // Opening lines as the save writes them: a unit cost of 0 takes the cost price.
    if (f == NoField)
        for (const OpeningStockLine& l : lines) {
            // Example: amount 5 with price 0 and a cost price of 12.5 is checked as price 12.5 and
            // total 62.5, the same figures the write below uses.
            const double price = l.price == 0 ? g.enterPrice.value_or(0) : l.price;
            const QString table = QStringLiteral("t_begDept");
            message = ValueLimits::numberRefusal(
                l.depot + QStringLiteral("的期初数量"), table, QStringLiteral("F_Amount"), l.amount);
            if (message.isEmpty())
                message = ValueLimits::numberRefusal(
                    l.depot + QStringLiteral("的成本单价"), table, QStringLiteral("F_Price"), price);
            if (message.isEmpty())
                message = ValueLimits::numberRefusal(l.depot + QStringLiteral("的期初金额（数量×单价）"), table,
                    QStringLiteral("F_totalPrice"), l.amount * price);
            if (!message.isEmpty()) {
                ShowMess(message, Messenger::Error);
                f = OpeningField;
                break;
            }
        }
    // Set here so every refusal before the transaction reports its field. A database failure later
    // leaves it at NoField.
    if (badField)
        *badField = f;
    if (f != NoField)
        return false;

    const QString code = g.code.trimmed();
    // Renumbering happens only for an edit whose caller passed a different, non-empty previous
    // code.
    const bool codeChanged = editMode && !previousCode.isEmpty() && previousCode != code;
    Connection& c = data.connection();
    qint64 newId = g.id;
    // Starts as the record's total and is replaced only when the lines are summed again.
    double begAmount = g.begAmount;
    // Runs in its own scope so the transaction has ended before any message is shown.
    QString reason;
    const GoodsWrite outcome = [&] {
        // Ordered with the other writers (the document saves among them): the
        // duplicate test cannot be passed by two workstations at once, and the
        // renumbering of document lines does not cross a document save.
        // Made before the transaction, so it is freed after the rollback (PostgreSQL
        // refuses to free a statement inside a failed transaction).
        QSqlQuery q(c.db());
        auto run = [&q](const QString& sql, const SqlParams& params) { return Sql::exec(q, sql, params); };
        Transaction tx(c, Transaction::Serialized);
        // The database's own reason goes under the fixed text.
        auto failed = [&] {
            // Uses the statement's error when there is one, and otherwise the transaction's.
            reason = q.lastError().isValid() ? q.lastError().text() : tx.errorString();
            return GoodsWrite::Failed;
        };
        if (!tx.isActive())
            return failed();
        // The second pass repeats every check with the duplicate test, now inside the serialized
        // transaction. A failed query there counts as Failed, and any other refusal as Refused.
        f = goodsCheck(data, session, g, g.id, true, &message, &limits);
        if (f != NoField)
            return message.startsWith(DataModule::execFailText()) ? GoodsWrite::Failed : GoodsWrite::Refused;

        // Opening stock: a stored line whose numbers are as stored is left alone;
        // zero lines go, the others carry the code, and a unit cost of 0 takes
        // the cost price.
        bool linesWritten = false;
        QStringList openingChanges; // "depot quantity" of each line written, for the log
        for (const OpeningStockLine& l : lines) {
            bool stored = false;
            if (l.id > 0) {
                if (!Sql::exec(q, QStringLiteral("select F_Amount, F_Price from t_begDept where F_ID = :id"),
                        {{QStringLiteral("id"), l.id}}))
                    return failed();
                // A line whose id no longer exists in the table is treated as new.
                if (q.next()) {
                    // A stored line whose amount and price match the stored ones is skipped and
                    // does not count as written.
                    if (q.value(0).toDouble() == l.amount && q.value(1).toDouble() == l.price)
                        continue;
                    stored = true;
                }
            }
            // A new line with quantity 0 is never inserted.
            if (!stored && l.amount == 0)
                continue;
            const double price = l.price == 0 ? g.enterPrice.value_or(0) : l.price;
            const SqlParams p = {{QStringLiteral("depot"), l.depot}, {QStringLiteral("code"), code},
                {QStringLiteral("amount"), l.amount}, {QStringLiteral("price"), price},
                {QStringLiteral("total"), l.amount * price}, {QStringLiteral("id"), l.id}};
            bool ok = false;
            // A stored line now at zero is deleted, and a stored line that changed is updated with
            // the current code. A new non-zero line is inserted.
            if (stored && l.amount == 0)
                ok = run(QStringLiteral("delete from t_begDept where F_ID = :id"), p);
            else if (stored)
                ok = run(QStringLiteral("update t_begDept set F_Depot = :depot, F_GoodCode = :code, F_Amount = "
                                        ":amount, F_Price = :price, F_totalPrice = :total where F_ID = :id"),
                    p);
            else
                ok = run(QStringLiteral("insert into t_begDept (F_Depot, F_GoodCode, F_Amount, F_Price, "
                                        "F_totalPrice) values (:depot, :code, :amount, :price, :total)"),
                    p);
            if (!ok)
                return failed();
            linesWritten = true;
            // Each written line adds a part such as "Main 5" to the opening-stock log entry.
            openingChanges << QStringLiteral("%1 %2").arg(l.depot, OperationLog::figure(l.amount));
        }
        // Lines of depots the operator cannot see still carry the previous code.
        if (codeChanged
            && !run(QStringLiteral("update t_begDept set F_goodcode = :code where F_goodcode = :previous "),
                {{QStringLiteral("code"), code}, {QStringLiteral("previous"), previousCode}}))
            return failed();
        // The total opening quantity follows the lines; untouched lines leave it as stored.
        const bool newTotal = !editMode || linesWritten;
        // For a new good the total is always summed; for an edit, only when a line was written.
        if (newTotal) {
            // Summed by the new code after the renumbering above, so the total also covers lines
            // in depots the operator cannot see.
            if (!Sql::exec(q,
                    QStringLiteral("select COALESCE(sum(F_Amount),0) from t_begDept where F_GoodCode = :code"),
                    {{QStringLiteral("code"), code}})
                || !q.next())
                return failed();
            begAmount = q.value(0).toDouble();
        }

        // Text fields are trimmed, except the remarks, so the values written are the ones
        // goodsCheck measured.
        SqlParams p = {{QStringLiteral("code"), code}, {QStringLiteral("Name"), g.name.trimmed()},
            {QStringLiteral("Type"), g.type.trimmed()}, {QStringLiteral("Spec"), g.spec.trimmed()},
            {QStringLiteral("Unit"), g.unit.trimmed()}, {QStringLiteral("BarCode"), g.barcode.trimmed()},
            {QStringLiteral("begAmount"), begAmount}, {QStringLiteral("deptUp"), StoredNumber::param(g.deptUp)},
            {QStringLiteral("deptDown"), StoredNumber::param(g.deptDown)},
            {QStringLiteral("EnterPrice"), StoredNumber::param(g.enterPrice)},
            {QStringLiteral("salePrice"), StoredNumber::param(g.salePrice)},
            {QStringLiteral("Depot"), g.depot.trimmed()}, {QStringLiteral("Mem"), g.mem},
            {QStringLiteral("Flag"), g.flag ? 1 : 0}, {QStringLiteral("Address"), g.address.trimmed()}};
        for (int i = 0; i < 5; ++i)
            p.insert(QStringLiteral("ZF%1").arg(i + 1), g.zf[i]);
        for (int i = 0; i < 3; ++i)
            p.insert(QStringLiteral("SZ%1").arg(i + 1), StoredNumber::param(g.sz[i]));
        for (int i = 0; i < 3; ++i)
            p.insert(
                QStringLiteral("RQ%1").arg(i + 1), Dates::sqlDate(g.rq[i].isValid() ? g.rq[i] : Dates::emptyDate()));
        bool ok = false;
        if (editMode) {
            p.insert(QStringLiteral("ID"), g.id);
            // F_begAmount is left out of the update when no line changed, so the stored total
            // stays as it is.
            ok = Sql::exec(q,
                QStringLiteral("Update t_Goods Set F_code = :code,F_Name = :Name,F_Type = :Type,F_Spec = :Spec, "
                               "F_Unit = :Unit,F_BarCode = :BarCode,")
                    + (newTotal ? QStringLiteral("F_begAmount = :begAmount,") : QString())
                    + QStringLiteral("F_deptUp = :deptUp, F_deptDown = :deptDown,F_EnterPrice = :EnterPrice,"
                                     "F_salePrice = :salePrice, F_Depot = :Depot,F_Mem = :Mem,F_Flag = :Flag,"
                                     "F_Address = :Address, F_ZF1 = :ZF1,F_ZF2 = :ZF2,F_ZF3 = :ZF3,F_ZF4 = :ZF4,"
                                     "F_ZF5 = :ZF5, F_SZ1 = :SZ1,F_SZ2 = :SZ2,F_SZ3 = :SZ3,F_RQ1 = :RQ1,"
                                     "F_RQ2 = :RQ2, F_RQ3 = :RQ3 Where F_ID = :ID"),
                p);
        } else {
            // PostgreSQL returns the new id from the insert itself; other backends report it
            // through lastInsertId.
            ok = Sql::exec(q,
                QStringLiteral("Insert into t_Goods(F_Code,F_Name,F_Type,F_Spec,F_Unit,F_BarCode,F_EnterPrice, "
                               "F_salePrice,F_Depot,F_begAmount,F_deptUp,F_deptDown,F_Mem,F_Flag,F_Address, "
                               "F_ZF1,F_ZF2,F_ZF3,F_ZF4,F_ZF5,F_SZ1,F_SZ2,F_SZ3,F_RQ1,F_RQ2,F_RQ3) "
                               "Values(:code,:Name,:Type,:Spec,:Unit,:BarCode,:EnterPrice,:salePrice, "
                               ":Depot,:begAmount,:deptUp,:deptDown,:Mem,:Flag,:Address, "
                               ":ZF1,:ZF2,:ZF3,:ZF4,:ZF5,:SZ1,:SZ2,:SZ3,:RQ1,:RQ2,:RQ3) ")
                    + (c.isPostgres() ? QStringLiteral("RETURNING F_ID") : QString()),
                p);
            if (ok) {
                newId = c.isPostgres() ? (q.next() ? q.value(0).toLongLong() : -1) : q.lastInsertId().toLongLong();
                ok = newId > 0;
            }
        }
        // A unique-index violation maps to Duplicate, so the message names the duplicate code
        // instead of a general failure.
        if (!ok)
            return goodsUniqueViolation(q.lastError()) ? GoodsWrite::Duplicate : failed();
        q.finish();
        // For a new good, SysInfo records whether the code was proposed automatically; ctx.opts()
        // is updated only after the commit.
        if (!editMode
            && !run(QStringLiteral("update SysInfo set F_b2 = :b2 "), {{QStringLiteral("b2"), autoCode ? 1 : 0}}))
            return failed();
        if (editMode) {
            // Renumber first, then copy the descriptive fields, so every line of the
            // good ends up with both the new code and the new descriptions.
            if (codeChanged
                && !run(QStringLiteral("update depotD set F_goodcode = :code where F_goodcode = :previous "),
                    {{QStringLiteral("code"), code}, {QStringLiteral("previous"), previousCode}}))
                return failed();
            if (!run(QStringLiteral("update DepotD set F_goodName = :name,F_type = :type,F_spec = :spec,F_unit = "
                                    ":unit,F_Address = :address where F_goodcode = :code "),
                    {{QStringLiteral("name"), g.name.trimmed()}, {QStringLiteral("type"), g.type.trimmed()},
                        {QStringLiteral("spec"), g.spec.trimmed()}, {QStringLiteral("unit"), g.unit.trimmed()},
                        {QStringLiteral("address"), g.address.trimmed()}, {QStringLiteral("code"), code}}))
                return failed();
        }
        // The entries go with the save: one that cannot be written fails it.
        QString logError;
        const QString what = editMode
            ? (codeChanged ? QStringLiteral("修改货品%1（原编号%2）：%3").arg(code, previousCode, g.name.trimmed())
                           : QStringLiteral("修改货品%1：%2").arg(code, g.name.trimmed()))
            : QStringLiteral("新增货品%1：%2").arg(code, g.name.trimmed());
        // The second entry is written only when opening lines changed, and it lists them together
        // with the new total.
        if (!OperationLog::record(
                ctx, editMode ? QStringLiteral("goods-edit") : QStringLiteral("goods-new"), code, what, {}, &logError)
            || (linesWritten
                && !OperationLog::record(ctx, QStringLiteral("opening-stock"), code,
                    QStringLiteral("货品%1的期初库存：%2，合计%3")
                        .arg(code, openingChanges.join(QStringLiteral("，")), OperationLog::figure(begAmount)),
                    {}, &logError))) {
            reason = logError;
            return GoodsWrite::Failed;
        }
        return tx.commit() ? GoodsWrite::Done : failed();
    }();

    switch (outcome) {
    case GoodsWrite::Done:
        break;
    case GoodsWrite::Refused:
        ShowMess(message, limits ? Messenger::Error : Messenger::Information);
        if (badField)
            *badField = f;
        return false;
    case GoodsWrite::Duplicate:
        ShowMess(duplicateText(), Messenger::Information);
        if (badField)
            *badField = CodeField;
        return false;
    case GoodsWrite::Failed:
        // A failed duplicate test says so itself.
        ShowMess(message.startsWith(DataModule::execFailText()) ? message : saveFailText(reason), Messenger::Error);
        return false;
    }
    // The options and the caller's record change only after a successful commit, and g.begAmount
    // takes the summed total.
    if (!editMode)
        ctx.opts().autoGoodsCode = autoCode;
    g.id = newId;
    g.code = code;
    g.begAmount = begAmount;
    return true;
}

bool GoodsService::isUsed(const ServiceContext& ctx, const QString& code)
{
    QSqlQuery q(ctx.data().db());
    if (!Sql::exec(q, QStringLiteral("select count(*) from DepotD where F_goodcode = :code"),
            {{QStringLiteral("code"), code}})) {
        ShowMess(DataModule::execFailText(), Messenger::Error);
        return true; // unknown counts as used: never delete on a guess
    }
    // A count query that returns no row is taken as unused.
    return q.next() && q.value(0).toLongLong() > 0;
}

ServiceResult GoodsService::remove(const ServiceContext& ctx, qint64 id, const QString& code)
{
    // The row's own code decides, not the one the list showed: the good may have
    // been renumbered since the list was read.
    Q_UNUSED(code);
    bool failed = false;
    // failed tells a rights check that could not run apart from one that refused.
    if (!Rights::requireAction(ctx, 203, &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    Connection& c = ctx.data().connection();
    enum { Deleted, Used, Failed } outcome = Failed;
    QString reason;
    {
        // The use test and the deletes in one transaction, ordered with the
        // document saves: no line can start using the good in between.
        QSqlQuery q(c.db()); // freed after the rollback
        Transaction tx(c, Transaction::Serialized);
        if (tx.isActive()
            && Sql::exec(q, QStringLiteral("select F_Code, F_Name from t_goods where F_ID = :id"),
                {{QStringLiteral("id"), id}})) {
            // A missing row counts as deleted, and no entry is logged for it.
            if (!q.next()) {
                outcome = Deleted; // already gone, with its opening stock
            } else {
                const QString current = q.value(0).toString();
                const QString name = q.value(1).toString();
                q.finish();
                // The use test counts by the stored code inside the serialized transaction.
                if (Sql::exec(q, QStringLiteral("select count(*) from DepotD where F_goodcode = :code"),
                        {{QStringLiteral("code"), current}})
                    && q.next()) {
                    // Any document line with the code refuses the delete. Otherwise the good, its
                    // opening lines and the log entry are removed or written together, and the
                    // outcome counts as Deleted only if the commit succeeds.
                    if (q.value(0).toLongLong() > 0)
                        outcome = Used;
                    else if (Sql::exec(q, QStringLiteral("delete from t_Goods where F_ID = :id"),
                                 {{QStringLiteral("id"), id}})
                        && Sql::exec(q, QStringLiteral("delete from t_begDept where F_goodcode = :code "),
                            {{QStringLiteral("code"), current}})
                        && OperationLog::record(ctx, QStringLiteral("goods-delete"), current,
                            QStringLiteral("删除货品%1：%2").arg(current, name), {}, &reason)
                        && tx.commit())
                        outcome = Deleted;
                }
            }
        }
        // A reason from the log entry is kept. Otherwise the statement's error is used, or the
        // transaction's when no statement failed.
        if (outcome == Failed && reason.isEmpty())
            reason = q.lastError().isValid() ? q.lastError().text() : tx.errorString();
    }
    if (outcome == Used) {
        ShowMess(usedText(), Messenger::Warning);
        return ServiceResult::Refused;
    }
    if (outcome == Failed) {
        ShowMess(FailureText::withReason(DataModule::deleteFailText(), reason), Messenger::Error);
        return ServiceResult::Failed;
    }
    return ServiceResult::Done;
}

ServiceResult GoodsService::changeCategory(const ServiceContext& ctx, const QList<qint64>& ids, const QString& path)
{
    bool failed = false;
    if (!Rights::requireAction(ctx, 203, &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    // The new path is checked once against the F_Type column before any row is touched.
    if (const QString why = ValueLimits::textRefusal(
            QStringLiteral("货品类型"), QStringLiteral("t_goods"), QStringLiteral("F_Type"), path);
        !why.isEmpty()) {
        ShowMess(why, Messenger::Error);
        return ServiceResult::Refused;
    }
    Connection& c = ctx.data().connection();
    Transaction tx(c);
    bool ok = tx.isActive();
    // One update runs per id, and the first failure stops the loop.
    for (qint64 id : ids) {
        if (!ok)
            break;
        ok = c.exec(QStringLiteral("update t_goods set F_type = :path where F_ID = :id"),
            {{QStringLiteral("path"), path}, {QStringLiteral("id"), id}});
    }
    QString logError;
    // One entry covers the whole batch, with the count. An empty id list writes no entry and still
    // commits.
    if (ok && !ids.isEmpty()
        && !OperationLog::record(ctx, QStringLiteral("goods-edit"), QString(),
            QStringLiteral("%1个货品的类别改为“%2”").arg(ids.size()).arg(path), {}, &logError)) {
        ShowMess(saveFailText(logError), Messenger::Error);
        return ServiceResult::Failed;
    }
    if (!ok || !tx.commit()) {
        // The reason comes from the commit when every update succeeded, from the failed update
        // when the transaction was active, and otherwise from the transaction start.
        ShowMess(saveFailText(ok ? tx.errorString() : (tx.isActive() ? c.errorString() : tx.errorString())),
            Messenger::Error);
        return ServiceResult::Failed;
    }
    return ServiceResult::Done;
}

QString GoodsService::categoryClause(
    const QString& column, const QString& path, SqlParams& params, const QString& paramPrefix)
{
    // An empty path, or the path made of two backslashes, adds no condition, so every category is
    // listed.
    if (path.isEmpty() || path == QStringLiteral("\\\\"))
        return QString();
    // The category itself and what lies below it ("path\..."), not a sibling
    // whose name merely begins with the same text.
    params.insert(paramPrefix + QStringLiteral("Path"), path);
    // paramPrefix keeps the parameter names apart when several category clauses share one
    // statement.
    params.insert(paramPrefix + QStringLiteral("Below"), LikePattern::prefix(path + QLatin1Char('\\')));
    // With path "Food\Fruit", rows in "Food\Fruit" and "Food\Fruit\Apple" match, but rows in
    // "Food\Fruits" do not.
    return QStringLiteral("and (COALESCE(%1,'') = :%2Path or COALESCE(%1,'') like :%2Below").arg(column, paramPrefix)
        + LikePattern::escapeClause() + QStringLiteral(") ");
}

QString GoodsService::searchSql(const GoodsFilter& f, SqlParams& params)
{
    QString sql = QStringLiteral("select * from t_goods where (1=1) ");
    const QString v = f.text.trimmed();
    static const char* const columns[]
        = {"f_code", "f_name", "f_spec", "f_address", "f_mem", "F_ZF1", "F_ZF2", "F_ZF3", "F_ZF4", "F_ZF5"};
    // The item indexes the columns array from 0 to 9, and any item outside that range adds no text
    // filter.
    if (f.item >= 0 && f.item < 10) {
        // Code and place of origin match from the start, the others anywhere.
        const bool fromStart = f.item == 0 || f.item == 3;
        sql += QStringLiteral("and COALESCE(%1,'') like :v").arg(QString::fromLatin1(columns[f.item]))
            + LikePattern::escapeClause();
        // Item 0 is the code and item 3 the place of origin; both match from the start, while the
        // others match anywhere.
        params.insert(QStringLiteral("v"), fromStart ? LikePattern::prefix(v) : LikePattern::contains(v));
    }
    // The category filter applies whether or not a text item is chosen.
    sql += categoryClause(QStringLiteral("F_type"), f.categoryPath, params);
    // A NULL F_flag counts as enabled.
    if (!f.includeDisabled)
        sql += QStringLiteral("and COALESCE(F_flag,0) = 0 ");
    sql += QStringLiteral("order by f_code");
    return sql;
}
