#include "carryforward.h"

#include "app/backgroundtask.h"
#include "app/messenger.h"
#include "app/rights.h"
#include "app/sysoptions.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/transaction.h"
#include "log/operationlog.h"
#include "maintpause.h"
#include "reports/worktables.h"
#include "stock/stockbalance.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// A value rounded to the four decimals of money, the same on both databases.
QString cfMoney(const QString& expr)
{
    return QStringLiteral("round(cast(") + expr + QStringLiteral(" as numeric),4)");
}
} // namespace

CarryForward::CarryForward(const ServiceContext& ctx)
    : m_ctx(ctx)
{ }

QString CarryForward::confirmText()
{
    return QStringLiteral("库存结转将先统计库存的库存数量，然后把每个货品的库存数量 ") + QLatin1Char('\n')
        + QStringLiteral("转入该货品的期初库存量,然后删除所有单据。再次提醒，该操作") + QLatin1Char('\n')
        + QStringLiteral("将删除所有单据。真的要进行结转操作吗？");
}

bool CarryForward::exec(const QString& sql, const QVariantMap& params, int* rows)
{
    QSqlQuery q(m_ctx.data().db());
    if (!Sql::exec(q, sql, params)) {
        m_error = Connection::errorText(q.lastError());
        return false;
    }
    if (rows)
        *rows = q.numRowsAffected();
    return true;
}

ServiceResult CarryForward::run(const QDate& date, const std::function<void(int)>& progress)
{
    m_error.clear();
    bool failed = false;
    if (!Rights::requireAction(m_ctx, 108, &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    if (!date.isValid()) {
        m_error = QStringLiteral("no date");
        return ServiceResult::Failed;
    }
    auto step = [&](int n) {
        if (progress)
            progress(n);
    };
    bool cancelled = false;
    auto goOn = [&] {
        MaintPause::at("carry-forward");
        cancelled = m_cancelled ? m_cancelled() : TaskControl::cancelRequested();
        if (cancelled)
            m_error = cancelledText();
        return !cancelled;
    };
    Connection& c = m_ctx.data().connection();
    const int mode = m_ctx.opts().costingMode;
    // Documents dated on the day, whatever their time, and everything before it.
    const QVariantMap upTo {{QStringLiteral("dayAfter"), Dates::sqlDate(date.addDays(1))}};
    const QString dated = QStringLiteral("m.F_MakeDate < :dayAfter ");

    Transaction tx(c, Transaction::Serialized);
    if (!tx.isActive()) {
        m_error = tx.errorString();
        return ServiceResult::Failed;
    }
    // Writers that do not take the stock lock (opening stock typed in the goods
    // window, imports) wait too: what is read here is what gets deleted.
    if (c.isPostgres() && !exec(QStringLiteral("LOCK TABLE t_begDept, DepotM, DepotD IN SHARE ROW EXCLUSIVE MODE")))
        return ServiceResult::Failed;
    if (!StockBalance::holdTriggers(c, &m_error))
        return ServiceResult::Failed;
    step(1);
    if (!goOn())
        return ServiceResult::Refused;

    WorkTables wt(c);
    const QStringList columns {QStringLiteral("F_depot"), QStringLiteral("F_goodcode"), QStringLiteral("F_end"),
        QStringLiteral("F_endPrice"), QStringLiteral("F_out"), QStringLiteral("F_outPrice"), QStringLiteral("F_flag")};
    const WorkTables::ClassSql abc = WorkTables::lineClassesABC();
    const WorkTables::ClassSql cd = WorkTables::lineClass(WorkTables::LineClass::D);
    const QString qty = abc.signedColumn(QStringLiteral("d.F_Amount"));
    const QString value = abc.signedColumn(QStringLiteral("d.F_totalPrice"));
    // Receipts for the moving average: ordinary lines of documents that bring
    // goods in, and every product line with its sign.
    const QString receipt = QStringLiteral("(COALESCE(d.F_flag,0) = 1 or m.F_OperFlag = 1)");
    bool ok = wt.clear(QStringLiteral("tempDepot"))
        // Every opening stock, stopped goods and goods no longer in the list too.
        && wt.insertRaw(QStringLiteral("tempDepot"), columns,
            QStringLiteral(
                "select F_Depot,F_GoodCode,sum(F_Amount),sum(F_totalPrice),sum(F_Amount),sum(F_totalPrice),0 "
                "from t_begDept group by F_Depot,F_GoodCode"))
        // Line classes A, B and C in one pass: the components of an assembly or
        // dismantling count in the components depot.
        && wt.insertRaw(QStringLiteral("tempDepot"), columns,
            QStringLiteral("select ") + abc.depot + QStringLiteral(",d.F_GoodCode,sum") + qty + QStringLiteral(",sum")
                + value + QStringLiteral(",sum(case when ") + receipt + QStringLiteral(" then ") + qty
                + QStringLiteral(" else 0 end),sum(case when ") + receipt + QStringLiteral(" then ") + value
                + QStringLiteral(" else 0 end),0 from DepotD as d join DepotM as m on d.F_Code = m.F_Code where ")
                + dated + QStringLiteral("group by ") + abc.depot + QStringLiteral(",d.F_GoodCode"),
            upTo)
        // Class D: transfers out of the sending depot.
        && wt.insertRaw(QStringLiteral("tempDepot"), columns,
            QStringLiteral("select ") + cd.depot + QStringLiteral(",d.F_GoodCode,sum")
                + cd.signedColumn(QStringLiteral("d.F_Amount")) + QStringLiteral(",sum")
                + cd.signedColumn(QStringLiteral("d.F_totalPrice"))
                + QStringLiteral(",0,0,0 from DepotD as d join DepotM as m on d.F_Code = m.F_Code where ") + cd.where
                + QStringLiteral("and ") + dated + QStringLiteral("group by ") + cd.depot
                + QStringLiteral(",d.F_GoodCode"),
            upTo)
        && wt.consolidate(QStringLiteral("tempDepot"), {QStringLiteral("F_depot"), QStringLiteral("F_goodcode")},
            {QStringLiteral("F_end"), QStringLiteral("F_endPrice"), QStringLiteral("F_out"),
                QStringLiteral("F_outPrice")})
        && wt.dropRaw(QStringLiteral("tempDepot"));
    // Value by the costing method, then the unit price from the value, so that a
    // second run finds the same value and price again.
    if (ok && mode == 1)
        ok = wt.exec(QStringLiteral("update tempDepot set F_endPrice = ")
            + cfMoney(WorkTables::unitValue(QStringLiteral("F_outPrice"), QStringLiteral("F_out"))
                + QStringLiteral(" * F_end")));
    else if (ok)
        ok = wt.exec(QStringLiteral("update tempDepot set F_endPrice = ") + cfMoney(QStringLiteral("F_endPrice")));
    if (ok)
        ok = wt.exec(QStringLiteral("update tempDepot set F_beginPrice = ")
            + cfMoney(WorkTables::unitValue(QStringLiteral("F_endPrice"), QStringLiteral("F_end"))));
    if (ok && mode == 0)
        ok = wt.exec(QStringLiteral("update tempDepot set F_beginPrice = g.F_enterPrice, F_endPrice = ")
            + cfMoney(QStringLiteral("g.F_enterPrice * tempDepot.F_end"))
            + QStringLiteral(" from t_goods as g where tempDepot.F_goodcode = g.F_code"));
    // Every pair of the opening stock is in tempDepot, so all of it is rewritten.
    int openingRows = 0;
    ok = ok && exec(QStringLiteral("delete from t_begDept"))
        && exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) "
                               "select F_depot,F_goodcode,F_end,F_beginPrice,F_endPrice from tempDepot"),
            {}, &openingRows);
    if (!ok) {
        if (m_error.isEmpty())
            m_error = wt.errorString();
        return ServiceResult::Failed;
    }
    step(2);
    if (!goOn())
        return ServiceResult::Refused;
    int lines = 0, documents = 0, orphans = 0;
    ok = exec(QStringLiteral("delete from DepotD where F_Code in (select m.F_Code from DepotM as m where ") + dated
                 + QStringLiteral(")"),
             upTo, &lines)
        && exec(QStringLiteral("delete from DepotM where F_MakeDate < :dayAfter"), upTo, &documents)
        // A line without its header counts nowhere; it goes whatever its date.
        && exec(QStringLiteral(
                    "delete from DepotD where not exists (select 1 from DepotM as m where m.F_Code = DepotD.F_Code)"),
            {}, &orphans)
        && OperationLog::record(m_ctx, QStringLiteral("carry-forward"), QString(),
            QStringLiteral("结转%1及以前的单据：写入期初库存%2条，删除单据%3张（明细%4行）")
                .arg(Dates::formatDate(date))
                .arg(openingRows)
                .arg(documents)
                .arg(lines + orphans),
            {}, &m_error);
    if (!ok || !StockBalance::releaseAndRebuild(c, &m_error))
        return ServiceResult::Failed;
    step(3);
    // From the commit on a cancel no longer stops the run.
    if (!goOn() || !TaskControl::mayCommit()) {
        m_error = cancelledText();
        return ServiceResult::Refused;
    }
    if (!tx.commit()) {
        m_error = tx.errorString();
        return ServiceResult::Failed;
    }
    step(4);
    return ServiceResult::Done;
}

ServiceResult CarryForward::ask()
{
    // Refused before the question: nobody is asked to confirm what he may not do.
    bool failed = false;
    if (!Rights::requireAction(m_ctx, 108, &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    if (ShowMess(confirmText(), Messenger::Question) != Messenger::Yes)
        return ServiceResult::Refused;
    return ServiceResult::Done;
}

ServiceResult CarryForward::execute(const QDate& date, const std::function<void(int)>& progress)
{
    const ServiceResult asked = ask();
    if (asked != ServiceResult::Done)
        return asked;
    const ServiceResult r = run(date, progress);
    if (r == ServiceResult::Refused)
        ShowMess(m_error, Messenger::Information);
    else if (r == ServiceResult::Failed && !m_error.isEmpty())
        ShowMess(m_error, Messenger::Error);
    else if (r == ServiceResult::Done)
        ShowMess(doneText(), Messenger::Information);
    return r;
}
