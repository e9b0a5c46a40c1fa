#include "stockalarm.h"

#include "app/session.h"
#include "data/connection.h"
#include "reportsql.h"

#include <QSqlError>
#include <QSqlQuery>

QList<ReportColumn> StockAlarm::columns(const Session& session)
{
    auto col = [](const char* f, const char* caption, ReportColumn::Kind kind = ReportColumn::Text) {
        return ReportColumn::make(QString::fromLatin1(f), QString::fromUtf8(caption), kind);
    };
    QList<ReportColumn> out {col("F_GoodCode", "商品编码"), col("F_GoodName", "商品名称"), col("F_Type", "类    型"),
        col("F_Spec", "规格"), col("F_Address", "产地"), col("F_Unit", "单位"),
        col("F_End", "当前库存", ReportColumn::Quantity), col("F_Enter", "库存上限", ReportColumn::Quantity),
        col("F_Out", "库存下限", ReportColumn::Quantity)};
    out[0].footerText = QStringLiteral("合    计");
    out[6].footerSum = true;
    out[7].footerSum = true;
    return out + ReportSql::userFieldColumns(session);
}

bool StockAlarm::build(
    Connection& c, const Session& session, const SysOptions&, const ReportFilter& f, ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = columns(session);
    SqlParams p;
    const QString code = f.goodCode.trimmed(), name = f.goodName.trimmed();
    auto goodsOf = [&](const char* codeCol, const char* nameCol, const char* typeCol) {
        return ReportSql::like(QString::fromLatin1(codeCol), QStringLiteral("code"), code, ReportSql::Prefix, p)
            + ReportSql::like(QString::fromLatin1(nameCol), QStringLiteral("name"), name, ReportSql::Prefix, p)
            + ReportSql::category(QString::fromLatin1(typeCol), QStringLiteral("cat"), f.category, p);
    };
    QString condition;
    if (f.group == 1)
        condition
            = QStringLiteral("and (COALESCE(s.q,0) < COALESCE(g.F_DeptDown,0) and COALESCE(g.F_DeptDown,0) <> 0) ");
    else if (f.group == 2)
        condition = QStringLiteral("and (COALESCE(s.q,0) > COALESCE(g.F_DeptUp,0) and COALESCE(g.F_DeptUp,0) <> 0) ");
    // A good's stock over all depots is its rows of the stock balance summed. Where
    // that is zero the documents decide between an empty stock and a zero one
    // (lines without a header or without quantities name a good and count
    // nothing): those goods alone are summed from their lines, found by code.
    // Over all depots: every line signed by its direction (the product line of an
    // assembly or dismantling the other way), a transfer line once more against its
    // sending depot. A good whose every figure is empty keeps an empty stock.
    const QString shown
        = QStringLiteral("(g.F_DeptUp is null or g.F_DeptDown is null or g.F_DeptUp <> 0 or g.F_DeptDown <> 0) ");
    const QString withStock = QStringLiteral("select F_GoodCode as gc,sum(F_BegAmount + F_Amount) as q from "
                                             "StockBalance as b where (1=1) ")
        + goodsOf("b.F_GoodCode", "b.F_GoodName", "b.F_Type")
        + QStringLiteral("group by F_GoodCode having sum(F_BegAmount + F_Amount) <> 0");
    const QString others = QStringLiteral("(select g.F_Code from t_goods as g where COALESCE(g.F_Flag,0) = 0 and ")
        + shown + QStringLiteral("and g.F_Code not in (select gc from (") + withStock
        + QStringLiteral(") w where gc is not null))");
    const QString sql
        = QStringLiteral("select s.gc,g.F_Name,g.F_Type,g.F_Spec,g.F_Address,g.F_Unit,s.q,g.F_DeptUp,g.F_DeptDown,g.")
        + ReportSql::userFieldNames().join(QStringLiteral(",g.")) + QStringLiteral(" from (") + withStock
        + QStringLiteral(" union all select gc,case when count(a) = 0 and count(b) = 0 then null else "
                         "COALESCE(sum(a),0) + COALESCE(sum(b),0) end as q from (select d.F_GoodCode as gc,(case when "
                         "COALESCE(d.F_flag,0) = 1 then -1 else 1 end) * d.F_Amount * m.F_OperFlag as a,case when "
                         "COALESCE(m.F_Flag,0) = 10 then -d.F_Amount end as b from DepotD as d left join DepotM as m "
                         "on d.F_Code = m.F_Code where d.F_GoodCode in ")
        + others + goodsOf("d.F_GoodCode", "d.F_goodName", "d.F_type")
        + QStringLiteral(" union all select d.F_GoodCode,d.F_Amount,null from t_begDept as d left join t_goods as g on "
                         "d.F_GoodCode = g.F_Code where COALESCE(g.F_Flag,0) = 0 and d.F_GoodCode in ")
        + others + goodsOf("g.F_code", "g.F_name", "g.F_type")
        + QStringLiteral(") x group by gc) s join t_goods as g on g.F_Code = s.gc where COALESCE(g.F_Flag,0) = 0 and ")
        + shown + condition + QStringLiteral("order by s.gc");

    QSqlQuery q(c.db());
    if (!ReportSql::open(q, sql, p, error))
        return false;
    ReportSql::DateReader dates;
    while (q.next()) {
        QVariantList row {q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5),
            ReportSql::number(q.value(6)), ReportSql::number(q.value(7)), ReportSql::number(q.value(8))};
        for (int i = 0; i < 11; ++i)
            row << (i < 5 ? q.value(9 + i) : (i < 8 ? ReportSql::number(q.value(9 + i)) : dates(q.value(9 + i))));
        out.rows << row;
        // A missing figure counts as zero when the row is drawn.
        out.marks << (q.value(8).toDouble() > q.value(6).toDouble() ? ReportResult::BelowLowerLimit
                                                                    : ReportResult::Plain);
    }
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        out.rows.clear();
        out.marks.clear();
        return false;
    }
    return true;
}
