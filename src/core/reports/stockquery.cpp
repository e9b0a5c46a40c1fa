#include "stockquery.h"

#include "app/session.h"
#include "app/sysoptions.h"
#include "data/connection.h"
#include "reportsql.h"
#include "worktables.h"

#include <QSqlError>
#include <QSqlQuery>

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
    // Classes A, B and C read every line once (a line without a header too: it
    // counts nothing but names its good); the transfers' sending side follows.
    const QString sql = QStringLiteral("select s.dp,s.gc,g.F_Name,g.F_Type,g.F_Spec,g.F_Address,g.F_Unit,s.q,s.c,s.v,"
                                       "g.F_EnterPrice,g.")
        + ReportSql::userFieldNames().join(QStringLiteral(",g."))
        + QStringLiteral(" from (select dp,gc,sum(q) as q,sum(c) as c,sum(v) as v from (select ") + abc.depot
        + QStringLiteral(" as dp,d.F_GoodCode as gc,") + abc.signedColumn(QStringLiteral("d.F_Amount"))
        + QStringLiteral(" as q,") + abc.signedColumn(QStringLiteral("d.F_CBprice")) + QStringLiteral(" as c,")
        + abc.signedColumn(QStringLiteral("d.F_totalPrice"))
        + QStringLiteral(" as v from DepotD as d left join DepotM as m on d.F_Code = m.F_Code where (1=1) ") + lineGoods
        + depotOf(abc.depot) + QStringLiteral(" union all select m.F_Client,d.F_GoodCode,")
        + cd.signedColumn(QStringLiteral("d.F_Amount")) + QLatin1Char(',')
        + cd.signedColumn(QStringLiteral("d.F_CBprice")) + QLatin1Char(',')
        + cd.signedColumn(QStringLiteral("d.F_totalPrice"))
        + QStringLiteral(" from DepotD as d join DepotM as m on d.F_Code = m.F_Code where m.F_Flag = 10 ") + lineGoods
        + depotOf(QStringLiteral("m.F_Client"))
        + QStringLiteral(" union all select d.F_Depot,d.F_GoodCode,d.F_Amount,d.F_totalPrice,d.F_totalPrice from "
                         "t_begDept as d left join t_goods as g on d.F_GoodCode = g.F_Code where COALESCE(g.F_Flag,0) "
                         "= 0 ")
        + goodsOf("g.", "F_Code", "F_Name") + depotOf(QStringLiteral("d.F_Depot"))
        + QStringLiteral(") x group by dp,gc) s join t_goods as g on g.F_Code = s.gc where g.F_Flag = 0 ")
        + ReportSql::permittedDepot(QStringLiteral("s.dp"), session, p) + QStringLiteral("order by s.gc,s.dp");

    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    if (!Sql::exec(q, sql, p)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    const int mode = options.costingMode;
    while (q.next()) {
        const double qty = q.value(7).toDouble();
        if (!f.all && ReportSql::isZero(qty))
            continue;
        const double divisor = ReportSql::isZero(qty) ? 1.0 : qty;
        QVariant unit, value;
        if (mode == 0) {
            const QVariant ep = q.value(10);
            unit = ep.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(ReportSql::money(ep.toDouble()));
            value = ep.isNull() ? QVariant(QMetaType(QMetaType::Double))
                                : QVariant(ReportSql::money(ep.toDouble() * qty));
        } else {
            const double v = ReportSql::money(q.value(mode == 1 ? 8 : 9).toDouble());
            unit = ReportSql::money(v / divisor);
            value = v;
        }
        QVariantList row {
            q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6), q.value(0), qty, unit, value};
        for (int i = 0; i < 11; ++i)
            row << (i < 5 ? q.value(11 + i)
                          : (i < 8 ? ReportSql::number(q.value(11 + i)) : ReportSql::date(q.value(11 + i))));
        out.rows << row;
        out.marks << (qty < 0 && !ReportSql::isZero(qty) ? ReportResult::NegativeStock : ReportResult::Plain);
    }
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        out.rows.clear();
        out.marks.clear();
        return false;
    }
    if (!(session.rPrice || session.isAdmin()))
        out.removeValueColumns();
    return true;
}
