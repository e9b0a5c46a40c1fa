/*
 * Builds the header lists of the three document query windows from one static table of Window
 * records, each holding an action, a grid key, a base select, kind items, kind texts and entry
 * actions. build finds the window by action, has statement turn the filter into a SQL select whose
 * values go into a SqlParams, runs it, and converts each row by column kind. statement resolves
 * the filter's kind item first; when it is out of range, nothing is queried and build returns
 * false. Every window gets the same header column list from columns.
 */
#include "documentqueries.h"

#include "app/session.h"
#include "app/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "reportsql.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The defaults give an item with no counterpart box, an empty label and partnerKind -1; the
// "==全部==" items also pass empty kinds, which statement reads as no F_Flag condition.
DocumentQueries::KindItem dqItem(const char* caption, QList<int> kinds,
    DocumentQueries::Counterpart counterpart = DocumentQueries::Counterpart::None, const char* label = "",
    int partnerKind = -1)
{
    return {u8(caption), std::move(kinds), counterpart, u8(label), partnerKind};
}

QList<DocumentQueries::Window> dqTable()
{
    using C = DocumentQueries::Counterpart;
    // Receipts: the base clause keeps F_Flag from 1 to 9. 其他入库 keeps kinds 5 and 6, so statement
    // ORs them; kind 6 has a text but no opening, so openingAction gives 0 for it. Boxes are
    // matched trimmed and department names are listed once.
    DocumentQueries::Window in {306, QStringLiteral("indanjudeptcx"), u8("进货仓库："),
        QStringLiteral("select * from DepotM Where (COALESCE(F_Flag,0) > 0 and COALESCE(F_Flag,0) < 10) "),
        {dqItem("==全部==", {}), dqItem("采购收货", {1}, C::Partner, "供 应 商：", 0),
            dqItem("销售退货", {2}, C::Partner, "客    户：", 1), dqItem("生产入库", {3}, C::Department, "生产部门："),
            dqItem("领用退货", {4}, C::Department, "领用部门："), dqItem("其他入库", {5, 6}, C::Partner, "相关单位：")},
        {{1, u8("采购收货")}, {2, u8("销售退货")}, {3, u8("生产入库")}, {4, u8("领用退回")},
            {5, u8("借入入库")}, {6, u8("借出还入")}},
        {{1, 301}, {2, 302}, {3, 303}, {4, 304}, {5, 305}}, true, true, false};

    // Issues: only negative F_Flag. Kind -4 has a text but neither an item nor an opening. Its
    // department list is filled at show.
    DocumentQueries::Window out {405, QStringLiteral("outdanjudeptcx"), u8("出货仓库："),
        QStringLiteral("select * from DepotM Where (COALESCE(F_Flag,0) < 0) "),
        {dqItem("==全部==", {}), dqItem("采购退货", {-1}, C::Partner, "供 应 商：", 0),
            dqItem("销售出货", {-2}, C::Partner, "客    户：", 1),
            dqItem("部门领用", {-3}, C::Department, "领用部门："),
            dqItem("其他出库", {-5, -6}, C::Partner, "相关单位：")},
        {{-1, u8("采购退货")}, {-2, u8("销售出货")}, {-3, u8("领用出库")}, {-4, u8("借货出库")},
            {-5, u8("借入归还")}},
        {{-1, 401}, {-2, 402}, {-3, 403}, {-5, 404}}, true, false, true};

    // Other documents: F_Flag 10 to 13. No item has a counterpart, so the client box adds nothing,
    // and trimmed is false, so source number, handler and depot are matched as typed.
    DocumentQueries::Window other {505, QStringLiteral("inotherdeptcx"), u8("相关仓库："),
        QStringLiteral("select * from DepotM Where (COALESCE(F_flag,0)=10 or COALESCE(F_flag,0) = 11 or "
                       "COALESCE(F_flag,0) = 12 or COALESCE(F_flag,0) = 13) "),
        {dqItem("==全部==", {}), dqItem("调 拨 单", {10}), dqItem("盘 点 单", {11}), dqItem("组 装 单", {12}),
            dqItem("拆 卸 单", {13})},
        {{10, u8("库存调拨")}, {11, u8("库存盘点")}, {12, u8("货品组装")}, {13, u8("货品拆卸")}},
        {{10, 501}, {11, 502}, {12, 503}, {13, 504}}, false, false, false};
    // find and findKey search in this order.
    return {in, out, other};
}

// The text of a box: blank adds nothing; trimmed, or as typed where the window keeps it so.
QString dqValue(const QString& text, bool trimmed)
{
    // Example: "  A1 " gives "A1" when trimmed and " A1 " as typed; "   " gives an empty string,
    // which dqLike turns into no clause.
    if (text.trimmed().isEmpty())
        return QString();
    return trimmed ? text.trimmed() : text;
}

QString dqLike(const char* column, const char* name, const QString& value, ReportSql::Match match, SqlParams& p)
{
    // An empty fragment lets statement append every box unconditionally.
    if (value.isEmpty())
        return QString();
    // ReportSql::like tests for blank itself; the value is already as the window wants it.
    return ReportSql::like(QString::fromLatin1(column), QString::fromLatin1(name), value, match, p);
}

ReportColumn dqColumn(const char* field, const char* caption, ReportColumn::Kind kind = ReportColumn::Text,
    bool value = false, bool shown = true)
{
    // value is passed through to ReportColumn::make; shown false keeps the column out of the grid
    // but in the column chooser.
    ReportColumn c = ReportColumn::make(QString::fromLatin1(field), u8(caption), kind, value);
    c.shown = shown;
    return c;
}
} // namespace

const QList<DocumentQueries::Window>& DocumentQueries::all()
{
    // Built once on first call; the references and the pointers that find, findKey and kindItem
    // return stay valid for the program's life.
    static const QList<Window> table = dqTable();
    return table;
}

const DocumentQueries::Window* DocumentQueries::find(int action)
{
    for (const Window& w : all())
        if (w.action == action)
            return &w;
    return nullptr;
}

const DocumentQueries::Window* DocumentQueries::findKey(const QString& key)
{
    for (const Window& w : all())
        if (w.key.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return &w;
    return nullptr;
}

QString DocumentQueries::kindText(const Window& window, int kind)
{
    for (const auto& t : window.kindTexts)
        if (t.first == kind)
            return t.second;
    // Example: kind 7 in the receipts window has no text and shows as "7".
    return QString::number(kind);
}

int DocumentQueries::openingAction(const Window& window, int kind)
{
    for (const auto& o : window.openings)
        if (o.first == kind)
            return o.second;
    // Example: -4 in the issues window or 6 in the receipts window gives 0.
    return 0;
}

const DocumentQueries::KindItem* DocumentQueries::kindItem(const Window& window, const ReportFilter& filter)
{
    // filter.kind is an index into items, not an F_Flag value: kind 2 in the receipts window is
    // 销售退货, keeping F_Flag 2; a negative index or one past the end gives nullptr.
    return filter.kind >= 0 && filter.kind < window.items.size() ? &window.items.at(filter.kind) : nullptr;
}

// Neither the window nor the session is used, so every window gets the same list.
QList<ReportColumn> DocumentQueries::columns(const Window&, const Session&)
{
    QList<ReportColumn> c;
    // The audit column carries the footer's caption; the total column below is the only one summed
    // in the footer.
    ReportColumn check = dqColumn("F_CheckFlag", "审核", ReportColumn::Number);
    check.footerText = u8("合计");
    c << check << dqColumn("F_OldCode", "原始单号") << dqColumn("F_Code", "单据号")
      << dqColumn("F_MakeDate", "发生日期", ReportColumn::Date) << dqColumn("F_Client", "往来单位")
      << dqColumn("F_Depot", "仓库") << dqColumn("F_Date", "制单日期", ReportColumn::Date);
    ReportColumn total = dqColumn("F_TotalPrice", "总金额", ReportColumn::Amount, true);
    total.footerSum = true;
    // Up to here nine shown columns, matching the grid.
    c << total << dqColumn("F_Flag", "单据类型", ReportColumn::DocumentKind);
    // The rest of the header, for the column chooser.
    c << dqColumn("F_EmpName", "经手人", ReportColumn::Text, false, false)
      << dqColumn("F_Maker", "制单人", ReportColumn::Text, false, false)
      << dqColumn("F_Auditer", "审核人", ReportColumn::Text, false, false)
      << dqColumn("F_OutDepot", "调出仓库", ReportColumn::Text, false, false)
      << dqColumn("F_amount", "数量", ReportColumn::Quantity, false, false)
      << dqColumn("F_OperFlag", "出入库标志", ReportColumn::Number, false, false)
      << dqColumn("F_Mem", "备注", ReportColumn::Text, false, false)
      << dqColumn("F_ID", "序号", ReportColumn::Number, false, false);
    return c;
}

QString DocumentQueries::statement(
    const Window& w, const Session& session, const ReportFilter& f, SqlParams& p, QString* error)
{
    const KindItem* item = kindItem(w, f);
    // Checked before any SQL or value is made; the message gives the valid range 0 to items.size()
    // - 1.
    if (!item) {
        if (error)
            *error = QStringLiteral("no kind item %1 in %2 (0 to %3)").arg(f.kind).arg(w.key).arg(w.items.size() - 1);
        return QString();
    }
    // The base clause ends in an open Where condition and a space, so each following piece starts
    // with "and ".
    QString sql = w.baseClause;
    // A restricted operator gets the session's depot clause and its values.
    if (session.restricted()) {
        sql += session.documentDepotClause();
        p.insert(session.depotParams());
    }
    if (f.from.isValid()) {
        p.insert(QStringLiteral("fromDate"), Dates::sqlDate(f.from));
        sql += QStringLiteral("and F_makedate >= :fromDate ");
    }
    // The last day counts whole, whatever time a document carries.
    if (f.to.isValid()) {
        // Comparing with the start of the next day keeps documents with any time of day on the
        // last day.
        p.insert(QStringLiteral("dayAfter"), Dates::sqlDate(f.to.addDays(1)));
        sql += QStringLiteral("and F_makeDate < :dayAfter ");
    }
    // One kind gives an equality; several give an OR in brackets, e.g. {5, 6} gives "and
    // (COALESCE(F_Flag,0) = 5 or COALESCE(F_Flag,0) = 6) "; none leaves the base clause's range
    // alone.
    if (item->kinds.size() == 1) {
        sql += QStringLiteral("and COALESCE(F_Flag,0) = %1 ").arg(item->kinds.first());
    } else if (!item->kinds.isEmpty()) {
        QStringList any;
        for (int k : item->kinds)
            any << QStringLiteral("COALESCE(F_Flag,0) = %1").arg(k);
        sql += QStringLiteral("and (") + any.join(QStringLiteral(" or ")) + QStringLiteral(") ");
    }
    sql += dqLike("f_oldcode", "oldCode", dqValue(f.oldCode, w.trimmed), ReportSql::Prefix, p);
    // The box the kind item shows; another item's box is cleared in the window.
    const QString counterpart = dqValue(f.client, true);
    if (item->counterpart == Counterpart::Department)
        sql += dqLike("F_client", "department", counterpart, ReportSql::Prefix, p);
    else if (item->counterpart == Counterpart::Partner)
        sql += dqLike("F_Client", "partner", counterpart, ReportSql::Contains, p);
    sql += dqLike("F_EmpName", "handler", dqValue(f.employee, w.trimmed), ReportSql::Contains, p);
    sql += dqLike("F_Depot", "depot", dqValue(f.depot, w.trimmed), ReportSql::Prefix, p);
    // Any other group, 0 among them, adds no audit condition.
    if (f.group == 1)
        sql += QStringLiteral("And COALESCE(F_CheckFlag,0) = 1 ");
    else if (f.group == 2)
        sql += QStringLiteral("And COALESCE(F_CheckFlag,0) = 0 ");
    // The goods boxes are always trimmed. Any non-blank one keeps only headers with at least one
    // DepotD line that matches; "(1=1)" gives the appended pieces a condition to follow, as the
    // base clause does.
    const QString goodCode = dqValue(f.goodCode, true);
    const QString goodName = dqValue(f.goodName, true);
    const QString category = dqValue(f.category, true);
    if (!goodCode.isEmpty() || !goodName.isEmpty() || !category.isEmpty()) {
        sql += QStringLiteral("and COALESCE(F_code,'') in (select F_code from DepotD where (1=1) ");
        sql += dqLike("F_goodcode", "goodCode", goodCode, ReportSql::Prefix, p);
        sql += dqLike("F_goodName", "goodName", goodName, ReportSql::Contains, p);
        sql += ReportSql::category(QStringLiteral("F_type"), QStringLiteral("category"), category, p);
        sql += QStringLiteral(")");
    }
    // Entry order among the documents of one day, so a query always lists alike.
    sql += QStringLiteral(" Order By F_makedate, F_ID");
    return sql;
}

bool DocumentQueries::build(int action, Connection& connection, const Session& session, const ReportFilter& filter,
    ReportResult& out, QString* error)
{
    // Reset first, so any false return leaves an empty result.
    out = ReportResult();
    const Window* w = find(action);
    if (!w) {
        if (error)
            *error = QStringLiteral("no document query window %1").arg(action);
        return false;
    }
    SqlParams p;
    const QString sql = statement(*w, session, filter, p, error);
    // An empty statement means an unknown kind item, with *error already set.
    if (sql.isEmpty())
        return false;
    out.columns = columns(*w, session);
    QSqlQuery q(connection.db());
    if (!ReportSql::open(q, sql, p, error))
        return false;
    const QSqlRecord rec = q.record();
    QList<int> at;
    // Position of each column's field in the record, or -1 when the select lacks it, which gives a
    // null value below.
    for (const ReportColumn& c : out.columns)
        at << rec.indexOf(c.field);
    ReportSql::DateReader dates;
    while (q.next()) {
        QVariantList row;
        row.reserve(out.columns.size());
        for (int i = 0; i < out.columns.size(); ++i) {
            const QVariant v = at[i] >= 0 ? q.value(at[i]) : QVariant();
            switch (out.columns[i].kind) {
            case ReportColumn::Date:
                row << dates(v);
                break;
            case ReportColumn::Amount:
            case ReportColumn::Quantity:
            case ReportColumn::Price:
                row << ReportSql::number(v);
                break;
            case ReportColumn::Number:
            case ReportColumn::DocumentKind:
                // A null stays a null of type Int, so the grid can tell an empty cell from 0.
                row << (v.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toInt()));
                break;
            case ReportColumn::Text:
                row << (v.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v.toString()));
                break;
            }
        }
        out.rows << row;
        // One mark per row keeps marks and rows the same length.
        out.marks << ReportResult::Plain;
    }
    // finish completes the result with the query and the session.
    return out.finish(q, session, error);
}
