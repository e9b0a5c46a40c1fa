#include "stockquery.h"

#include "app/session.h"
#include "app/sysoptions.h"
#include "data/connection.h"
#include "reportsql.h"
#include "sqlitereader.h"
#include "stocklinescan.h"
#include "worktables.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {
// A good in use: the reference price and the goods columns the grid shows.
struct SqGood
{
    QVariantList texts; // name, category, spec, place of origin, unit
    bool priceNull;
    double price;
    QVariantList user; // F_ZF1 to F_RQ3
};

QVariant sqText(const SqliteReader& r, int column)
{
    return r.isNull(column) ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QString::fromUtf8(r.text(column)));
}

// The stock query from one pass over the lines of an embedded database.
bool sqFromScan(
    Connection& c, const Session& session, int mode, const ReportFilter& f, ReportResult& out, QString* error)
{
    StockLineScan scan;
    StockLineScan::Setup setup;
    setup.valueKind = mode == 0 ? 0 : mode;
    if (!scan.run(c, setup, error))
        return false;
    // Goods in use, by the scan's text id of their code (-1: not in use).
    std::vector<SqGood> goods;
    std::vector<int> goodAt(size_t(scan.textCount()), -1);
    ReportSql::DateReader dates;
    {
        SqliteReader r(c);
        if (!r.exec(QStringLiteral("select F_Code,F_Name,F_Type,F_Spec,F_Address,F_Unit,F_EnterPrice,")
                + ReportSql::userFieldNames().join(QLatin1Char(','))
                + QStringLiteral(" from t_goods where F_Flag = 0"))) {
            if (error)
                *error = r.errorString();
            return false;
        }
        while (r.next()) {
            if (r.isNull(0))
                continue;
            const QByteArrayView code = r.text(0);
            const int id = scan.idOf(std::string_view(code.data(), size_t(code.size())));
            if (id <= 0)
                continue; // no stock row names it
            SqGood g {{}, r.isNull(6), r.real(6), {}};
            for (int i = 1; i <= 5; ++i)
                g.texts << sqText(r, i);
            for (int i = 0; i < 11; ++i) {
                const int col = 7 + i;
                if (i < 5)
                    g.user << sqText(r, col);
                else if (i < 8)
                    g.user << (r.isNull(col) ? QVariant(QMetaType(QMetaType::Double)) : QVariant(r.real(col)));
                else
                    g.user << dates(sqText(r, col));
            }
            goodAt[size_t(id)] = int(goods.size());
            goods.push_back(std::move(g));
        }
        if (!r.errorString().isEmpty()) {
            if (error)
                *error = r.errorString();
            return false;
        }
    }
    QSet<QByteArray> permitted;
    for (const QString& d : session.permittedDepots)
        permitted.insert(d.toUtf8());
    const QList<StockLineScan::Group>& groups = scan.groups();
    QList<int> shown;
    for (int i = 0; i < groups.size(); ++i) {
        const StockLineScan::Group& g = groups[i];
        if (goodAt[size_t(g.good)] < 0)
            continue;
        if (session.restricted() && g.depot != 0 && !scan.bytes(g.depot).isEmpty()
            && !permitted.contains(scan.bytes(g.depot)))
            continue;
        if (!f.all && ReportSql::isZero(g.quantity[3]))
            continue;
        shown << i;
    }
    scan.sortByGood(shown);
    out.rows.reserve(shown.size());
    out.marks.reserve(shown.size());
    for (int i : shown) {
        const StockLineScan::Group& g = groups[i];
        const SqGood& good = goods[size_t(goodAt[size_t(g.good)])];
        const double qty = g.quantity[3];
        QVariant unit, value;
        if (mode == 0) {
            unit = good.priceNull ? QVariant(QMetaType(QMetaType::Double)) : QVariant(ReportSql::money(good.price));
            value = good.priceNull ? QVariant(QMetaType(QMetaType::Double))
                                   : QVariant(ReportSql::money(good.price * qty));
        } else {
            const double v = ReportSql::money(g.value[3]);
            unit = ReportSql::money(v / (ReportSql::isZero(qty) ? 1.0 : qty));
            value = v;
        }
        QVariantList row;
        row.reserve(5 + good.texts.size() + good.user.size());
        row << scan.text(g.good) << good.texts << scan.text(g.depot) << qty << unit << value << good.user;
        out.rows << row;
        out.marks << (qty < 0 && !ReportSql::isZero(qty) ? ReportResult::NegativeStock : ReportResult::Plain);
    }
    out.applyPriceRight(session);
    return true;
}

// Reads the rows of a stock query statement: depot, code, the good's five
// texts, quantity, summed value, reference price, the user-defined fields.
bool sqRead(Connection& c, const QString& sql, const SqlParams& p, const Session& session, int mode,
    const ReportFilter& f, ReportResult& out, QString* error)
{
    QSqlQuery q(c.db());
    if (!ReportSql::open(q, sql, p, error))
        return false;
    ReportSql::DateReader dates;
    while (q.next()) {
        const double qty = q.value(7).toDouble();
        if (!f.all && ReportSql::isZero(qty))
            continue;
        const double divisor = ReportSql::isZero(qty) ? 1.0 : qty;
        QVariant unit, value;
        if (mode == 0) {
            const QVariant ep = q.value(9);
            unit = ep.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(ReportSql::money(ep.toDouble()));
            value = ep.isNull() ? QVariant(QMetaType(QMetaType::Double))
                                : QVariant(ReportSql::money(ep.toDouble() * qty));
        } else {
            const double v = ReportSql::money(q.value(8).toDouble());
            unit = ReportSql::money(v / divisor);
            value = v;
        }
        QVariantList row {
            q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6), q.value(0), qty, unit, value};
        for (int i = 0; i < 11; ++i)
            row << (i < 5 ? q.value(10 + i) : (i < 8 ? ReportSql::number(q.value(10 + i)) : dates(q.value(10 + i))));
        out.rows << row;
        out.marks << (qty < 0 && !ReportSql::isZero(qty) ? ReportResult::NegativeStock : ReportResult::Plain);
    }
    return out.finish(q, session, error);
}

bool sqFromBalance(
    Connection& c, const Session& session, int mode, const ReportFilter& f, ReportResult& out, QString* error)
{
    SqlParams p;
    const QString value = mode == 1 ? QStringLiteral("F_CBprice") : QStringLiteral("F_TotalPrice");
    const QString sql = QStringLiteral("select s.dp,s.gc,g.F_Name,g.F_Type,g.F_Spec,g.F_Address,g.F_Unit,s.q,s.v,"
                                       "g.F_EnterPrice,g.")
        + ReportSql::userFieldNames().join(QStringLiteral(",g."))
        + QStringLiteral(" from (select F_Depot as dp,F_GoodCode as gc,sum(F_BegAmount + F_Amount) as q,sum(F_BegPrice "
                         "+ ")
        + value + QStringLiteral(") as v from StockBalance where (1=1) ")
        + ReportSql::like(
            QStringLiteral("F_GoodCode"), QStringLiteral("code"), f.goodCode.trimmed(), ReportSql::Contains, p)
        + ReportSql::like(
            QStringLiteral("F_GoodName"), QStringLiteral("name"), f.goodName.trimmed(), ReportSql::Contains, p)
        + ReportSql::category(QStringLiteral("F_Type"), QStringLiteral("cat"), f.category, p)
        + ReportSql::like(QStringLiteral("F_Spec"), QStringLiteral("spec"), f.spec.trimmed(), ReportSql::Contains, p)
        + ReportSql::like(QStringLiteral("F_Depot"), QStringLiteral("depot"), f.depot, ReportSql::Prefix, p)
        + QStringLiteral("group by F_Depot,F_GoodCode) s join t_goods as g on g.F_Code = s.gc where g.F_Flag = 0 ")
        + ReportSql::permittedDepot(QStringLiteral("s.dp"), session, p) + QStringLiteral("order by s.gc,s.dp");
    return sqRead(c, sql, p, session, mode, f, out, error);
}
} // namespace

QList<ReportColumn> StockQuery::columns(const Session& session)
{
    auto col
        = [](const char* f, const char* caption, ReportColumn::Kind kind = ReportColumn::Text, bool value = false) {
              return ReportColumn::make(QString::fromLatin1(f), QString::fromUtf8(caption), kind, value);
          };
    QList<ReportColumn> out {col("F_goodcode", "货品编码"), col("F_goodName", "货品名称"), col("F_type", "类    型"),
        col("F_spec", "规格"), col("F_address", "产地"), col("F_unit", "单位"), col("F_depot", "仓库位置"),
        col("F_end", "当前库存", ReportColumn::Quantity), col("F_beginPrice", "成本单价", ReportColumn::Price, true),
        col("F_endPrice", "金额", ReportColumn::Amount, true)};
    out[0].footerText = QStringLiteral("合    计");
    out[7].footerSum = true;
    out[9].footerSum = true;
    return out + ReportSql::userFieldColumns(session);
}

bool StockQuery::build(Connection& c, const Session& session, const SysOptions& options, const ReportFilter& f,
    ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = columns(session);
    SqlParams p;
    const QString code = f.goodCode.trimmed(), name = f.goodName.trimmed(), spec = f.spec.trimmed();
    const int mode = options.costingMode;
    // Rows with stock come from the stock balance, whose rows carry the
    // descriptions the filters match: the lines' own, the master's for opening
    // stock. Rows without stock are another matter: which of them exist depends
    // on lines that add nothing, so those are summed from the documents.
    if (!f.all)
        return sqFromBalance(c, session, mode, f, out, error);
    // Without text filters the embedded database sums the lines in one pass.
    if (code.isEmpty() && name.isEmpty() && spec.isEmpty() && f.depot.trimmed().isEmpty()
        && f.category.trimmed().isEmpty() && StockLineScan::available(c))
        return sqFromScan(c, session, options.costingMode, f, out, error);
    // The depot is used as typed; a depot from the list has no blanks to lose.
    auto goodsOf = [&](const char* alias, const char* codeCol, const char* nameCol) {
        const QString a = QString::fromLatin1(alias);
        return ReportSql::like(a + QString::fromLatin1(codeCol), QStringLiteral("code"), code, ReportSql::Contains, p)
            + ReportSql::like(a + QString::fromLatin1(nameCol), QStringLiteral("name"), name, ReportSql::Contains, p)
            + ReportSql::category(a + QStringLiteral("F_type"), QStringLiteral("cat"), f.category, p)
            + ReportSql::like(a + QStringLiteral("F_spec"), QStringLiteral("spec"), spec, ReportSql::Contains, p);
    };
    auto depotOf = [&](const QString& column) {
        return ReportSql::like(column, QStringLiteral("depot"), f.depot, ReportSql::Prefix, p);
    };
    const QString lineGoods = goodsOf("d.", "F_goodCode", "F_goodName");
    const WorkTables::ClassSql abc = WorkTables::lineClassesABC();
    const WorkTables::ClassSql cd = WorkTables::lineClass(WorkTables::LineClass::D);
    // The value the costing method needs: summed line costs or summed line amounts
    // (the opening stock's amount is both); fixed prices need none.
    const QString valueColumn = mode == 1 ? QStringLiteral("d.F_CBprice") : QStringLiteral("d.F_totalPrice");
    // Classes A, B and C read every line once (a line without a header too: it
    // counts nothing but names its good); the transfers' sending side follows.
    const QString sql = QStringLiteral("select s.dp,s.gc,g.F_Name,g.F_Type,g.F_Spec,g.F_Address,g.F_Unit,s.q,s.v,"
                                       "g.F_EnterPrice,g.")
        + ReportSql::userFieldNames().join(QStringLiteral(",g."))
        + QStringLiteral(" from (select dp,gc,sum(q) as q,sum(v) as v from (select ") + abc.depot
        + QStringLiteral(" as dp,d.F_GoodCode as gc,") + abc.signedColumn(QStringLiteral("d.F_Amount"))
        + QStringLiteral(" as q,")
        + (mode == 0 ? QStringLiteral("cast(null as double precision)") : abc.signedColumn(valueColumn))
        + QStringLiteral(" as v from DepotD as d left join DepotM as m on d.F_Code = m.F_Code where (1=1) ") + lineGoods
        + depotOf(abc.depot) + QStringLiteral(" union all select m.F_Client,d.F_GoodCode,")
        + cd.signedColumn(QStringLiteral("d.F_Amount")) + QLatin1Char(',')
        + (mode == 0 ? QStringLiteral("cast(null as double precision)") : cd.signedColumn(valueColumn))
        + QStringLiteral(" from DepotD as d join DepotM as m on d.F_Code = m.F_Code where m.F_Flag = 10 ") + lineGoods
        + depotOf(QStringLiteral("m.F_Client"))
        + QStringLiteral(" union all select d.F_Depot,d.F_GoodCode,d.F_Amount,d.F_totalPrice from t_begDept as d left "
                         "join t_goods as g on d.F_GoodCode = g.F_Code where COALESCE(g.F_Flag,0) = 0 ")
        + goodsOf("g.", "F_Code", "F_Name") + depotOf(QStringLiteral("d.F_Depot"))
        + QStringLiteral(") x group by dp,gc) s join t_goods as g on g.F_Code = s.gc where g.F_Flag = 0 ")
        + ReportSql::permittedDepot(QStringLiteral("s.dp"), session, p) + QStringLiteral("order by s.gc,s.dp");

    return sqRead(c, sql, p, session, mode, f, out, error);
}
