#include "stockmovementdetail.h"

#include "app/session.h"
#include "app/sysoptions.h"
#include "data/connection.h"
#include "data/dates.h"
#include "reportsql.h"
#include "worktables.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
QString smdQ(const char* s)
{
    return QString::fromLatin1(s);
}
} // namespace

QList<ReportColumn> StockMovementDetail::columns(const Session& session)
{
    auto col
        = [](const char* f, const char* caption, ReportColumn::Kind kind = ReportColumn::Text, bool value = false) {
              return ReportColumn::make(QString::fromLatin1(f), QString::fromUtf8(caption), kind, value);
          };
    return QList<ReportColumn> {col("F_goodcode", "货品编号"), col("F_name", "货品名称"), col("g_type", "类型"),
               col("F_spec", "规格"), col("F_address", "产地"), col("F_unit", "单位"),
               col("F_type", "业务类型", ReportColumn::DocumentKind), col("F_makeDate", "发生日期", ReportColumn::Date),
               col("F_code", "单据编号"), col("F_client", "对方单位及部门"),
               col("F_amount", "数量", ReportColumn::Quantity), col("F_price", "单价", ReportColumn::Price, true),
               col("F_totalPrice", "金额", ReportColumn::Amount, true), col("F_date", "制单日期", ReportColumn::Date)}
    + ReportSql::userFieldColumns(session);
}

bool StockMovementDetail::build(Connection& c, const Session& session, const SysOptions& options, const ReportFilter& f,
    ReportResult& out, QString* error)
{
    out = ReportResult();
    out.columns = columns(session);
    SqlParams p;
    const QDate from = f.from.isValid() ? f.from : ReportSql::firstDay();
    const QDate to = f.to.isValid() ? f.to : ReportSql::lastDay();
    const QDate closeBefore = to.addDays(1);
    p.insert(QStringLiteral("openBefore"), Dates::sqlDate(from));
    p.insert(QStringLiteral("closeBefore"), Dates::sqlDate(closeBefore));
    p.insert(QStringLiteral("scanBefore"), Dates::sqlDate(qMax(from, closeBefore)));
    const QString code = f.goodCode.trimmed(), name = f.goodName.trimmed(), depot = f.depot.trimmed();
    auto goodsOf = [&](const char* codeCol, const char* nameCol, const char* typeCol) {
        return ReportSql::like(QString::fromLatin1(codeCol), QStringLiteral("code"), code, ReportSql::Prefix, p)
            + ReportSql::like(QString::fromLatin1(nameCol), QStringLiteral("name"), name, ReportSql::Contains, p)
            + ReportSql::category(QString::fromLatin1(typeCol), QStringLiteral("cat"), f.category, p);
    };
    auto depotOf = [&](const QString& column) {
        return ReportSql::like(column, QStringLiteral("depot"), depot, ReportSql::Prefix, p)
            + ReportSql::permittedDepot(column, session, p);
    };
    const QString lineGoods = goodsOf("d.F_goodCode", "d.F_goodName", "d.F_type");
    const QString masterGoods = goodsOf("g.F_code", "g.F_Name", "g.F_type");
    const WorkTables::ClassSql abc = WorkTables::lineClassesABC();
    const WorkTables::ClassSql cd = WorkTables::lineClass(WorkTables::LineClass::D);
    const QString abcSign = smdQ("(case when COALESCE(d.F_flag,0) = 1 then -1 else 1 end) * m.F_OperFlag * ");
    auto measures = [](const QString& cond, const QString& sign) {
        QStringList out;
        for (const char* col : {"d.F_Amount", "d.F_CBprice", "d.F_totalPrice"})
            out << QStringLiteral("case when %1 then %2%3 end").arg(cond, sign, QString::fromLatin1(col));
        return out.join(QLatin1Char(','));
    };
    const QString opening = smdQ("m.F_MakeDate < :openBefore"), closing = smdQ("m.F_MakeDate < :closeBefore");
    const QString period = smdQ("m.F_MakeDate >= :openBefore and m.F_MakeDate < :closeBefore ");

    // Balances per good: opening before the period, closing up to its end; hc marks a
    // good that has a closing row at all (a period that ends before it begins may
    // leave one without).
    QString balance = smdQ("select d.F_GoodCode as gc,d.F_Amount as oq,d.F_totalPrice as oc,d.F_totalPrice as ov,"
                           "d.F_Amount as cq,d.F_totalPrice as cc,d.F_totalPrice as cv,1 as hc from t_begDept as d "
                           "left join t_goods as g on d.F_GoodCode = g.F_Code where (1=1) ")
        + masterGoods
        + ReportSql::like(QStringLiteral("d.F_depot"), QStringLiteral("depot"), depot, ReportSql::Prefix, p)
        + ReportSql::permittedDepot(QStringLiteral("d.F_depot"), session, p)
        + QStringLiteral(" union all select d.F_GoodCode,") + measures(opening, abcSign) + QLatin1Char(',')
        + measures(closing, abcSign) + QStringLiteral(",case when ") + closing
        + QStringLiteral(" then 1 else 0 end from DepotD as d join DepotM as m on d.F_Code = m.F_Code where "
                         "m.F_MakeDate < :scanBefore ")
        + lineGoods + depotOf(abc.depot) + QStringLiteral(" union all select d.F_GoodCode,")
        + measures(opening, cd.sign) + QLatin1Char(',') + measures(closing, cd.sign) + QStringLiteral(",case when ")
        + closing
        + QStringLiteral(" then 1 else 0 end from DepotD as d join DepotM as m on d.F_Code = m.F_Code where m.F_Flag "
                         "= 10 and m.F_MakeDate < :scanBefore ")
        + lineGoods + depotOf(QStringLiteral("m.F_Client"));
    if (f.all)
        balance
            += QStringLiteral(" union all select g.F_Code,0,0,0,0,0,0,1 from t_goods as g where (1=1) ") + masterGoods;

    // Document rows of the period: lines of one document with the same good, price,
    // counterpart and user-defined fields are one row.
    const QStringList uf = ReportSql::userFieldNames();
    const QString ufd = QStringLiteral("d.") + uf.join(QStringLiteral(",d."));
    const QString counterpart = smdQ("(case when COALESCE(d.F_flag,0) <> 1 and COALESCE(m.F_flag,0) in (12,13) then "
                                     "m.F_Depot else m.F_Client end)");
    const QString docs = QStringLiteral("select d.F_GoodCode as gc,d.F_Code as code,m.F_MakeDate as md,m.F_Flag as "
                                        "kind,")
        + abc.signedColumn(QStringLiteral("d.F_Amount")) + QStringLiteral(" as q,d.F_Price as pr,")
        + abc.signedColumn(QStringLiteral("d.F_totalPrice")) + QStringLiteral(" as t,") + counterpart
        + QStringLiteral(" as cl,d.F_Address as ad,m.F_Date as dt,") + ufd
        + QStringLiteral(" from DepotD as d join DepotM as m on d.F_Code = m.F_Code where ") + period + lineGoods
        + depotOf(abc.depot) + QStringLiteral(" union all select d.F_GoodCode,d.F_Code,m.F_MakeDate,m.F_Flag,")
        + cd.signedColumn(QStringLiteral("d.F_Amount")) + QStringLiteral(",d.F_Price,")
        + cd.signedColumn(QStringLiteral("d.F_totalPrice")) + QStringLiteral(",m.F_Depot,d.F_Address,m.F_Date,") + ufd
        + QStringLiteral(" from DepotD as d join DepotM as m on d.F_Code = m.F_Code where m.F_Flag = 10 and ") + period
        + lineGoods + depotOf(QStringLiteral("m.F_Client"));

    QStringList empties;
    for (int i = 0; i < 11; ++i)
        empties << (i < 5 ? smdQ("''") : (i < 8 ? smdQ("0") : smdQ("null"))) + QStringLiteral(" as ") + uf[i];
    const QString kinds = smdQ("(select -100 as t union all select 100 union all select 101)");
    const QString sql = QStringLiteral("select r.gc,r.md,r.code,r.kind,r.q,r.pr,r.t,r.cl,r.ad,r.dt,r.")
        + uf.join(QStringLiteral(",r."))
        + QStringLiteral(",g.F_Code,g.F_EnterPrice,g.F_Name,g.F_Type,g.F_Spec,g.F_Address,g.F_Unit from (select "
                         "b.gc,case k.t when -100 then ")
        + ReportSql::dateConstant(c, ReportSql::firstDay()) + QStringLiteral(" when 100 then ")
        + ReportSql::dateConstant(c, ReportSql::lastDay()) + QStringLiteral(" else ")
        + ReportSql::dateConstant(c, QDate(3001, 8, 14))
        + QStringLiteral(
            " end as md,'' as code,k.t as kind,case k.t when -100 then b.oq when 100 then b.cq else 0 end "
            "as q,case k.t when -100 then b.oc when 100 then b.cc else 0 end as pr,case k.t when -100 then "
            "b.ov when 100 then b.cv else 0 end as t,'' as cl,'' as ad,null as dt,")
        + empties.join(QLatin1Char(','))
        + QStringLiteral(" from (select gc,COALESCE(sum(oq),0) as oq,COALESCE(sum(oc),0) as oc,COALESCE(sum(ov),0) as "
                         "ov,COALESCE(sum(cq),0) as cq,COALESCE(sum(cc),0) as cc,COALESCE(sum(cv),0) as cv,max(hc) as "
                         "hc from (")
        + balance + QStringLiteral(") x group by gc) b join ") + kinds
        + QStringLiteral(" k on (k.t <> 100 or b.hc = 1) union all select gc,md,code,kind,sum(q),pr,sum(t),cl,ad,dt,")
        + uf.join(QLatin1Char(',')) + QStringLiteral(" from (") + docs
        + QStringLiteral(") y group by gc,code,md,kind,pr,cl,ad,dt,") + uf.join(QLatin1Char(','))
        + QStringLiteral(
            ") r left join t_goods as g on r.gc = g.F_Code order by r.gc,r.md,r.code,r.kind,r.pr,r.cl,r.ad,"
            "r.dt,r.")
        + uf.join(QStringLiteral(",r."));

    QSqlQuery q(c.db());
    if (!ReportSql::open(q, sql, p, error))
        return false;
    const int mode = options.costingMode;
    const QVariant noNumber(QMetaType(QMetaType::Double));
    ReportSql::DateReader dates;
    while (q.next()) {
        const int kind = q.value(3).isNull() ? 0 : q.value(3).toInt();
        const bool typed = !q.value(3).isNull();
        QVariant amount = ReportSql::number(q.value(4)), price = ReportSql::number(q.value(5)),
                 total = ReportSql::number(q.value(6));
        QVariant date = dates(q.value(9));
        QVariantList user;
        for (int i = 0; i < 11; ++i)
            user << (i < 5 ? q.value(10 + i) : (i < 8 ? ReportSql::number(q.value(10 + i)) : dates(q.value(10 + i))));
        ReportResult::Mark mark = ReportResult::Plain;
        if (typed && (kind == -100 || kind == 100 || kind == 101)) {
            // Balance and separator rows carry fixed dates where documents have theirs.
            const QDate stamp = kind == -100 ? ReportSql::firstDay() : ReportSql::lastDay();
            date = kind == 101 ? QDate(3001, 8, 14) : stamp;
            for (int i = 8; i < 11; ++i)
                user[i] = stamp;
            mark = kind == -100 ? ReportResult::Opening
                                : (kind == 100 ? ReportResult::Closing : ReportResult::Separator);
            if (kind != 101) {
                // Until now the price holds the summed cost and the amount the summed line amounts.
                const double qty = amount.toDouble(), cost = price.toDouble(), value = total.toDouble();
                const double divisor = ReportSql::isZero(qty) ? 1.0 : qty;
                if (mode == 0) {
                    if (!q.value(21).isNull()) { // a good of the master: its reference price
                        const QVariant ep = q.value(22);
                        price = ep.isNull() ? noNumber : QVariant(ep.toDouble());
                        total = ep.isNull() ? noNumber : QVariant(ep.toDouble() * qty);
                    }
                } else if (mode == 1) {
                    price = cost / divisor;
                    total = cost;
                } else {
                    price = value / divisor;
                }
            }
        } else if (typed && (kind == -1 || kind == -2 || kind == -3 || kind == -5 || kind == -6)) {
            mark = ReportResult::Issue;
        }
        QVariantList row {q.value(0), q.value(23), q.value(24), q.value(25), q.value(26), q.value(27),
            typed ? QVariant(kind) : QVariant(QMetaType(QMetaType::Int)), dates(q.value(1)), q.value(2), q.value(7),
            amount, price, total, date};
        out.rows << row + user;
        out.marks << mark;
    }
    return out.finish(q, session, error);
}
