#include "pickerstocktable.h"

#include "app/session.h"
#include "data/connection.h"
#include "worktables.h"

PickerStockTable::PickerStockTable(Connection& connection)
    : m_connection(connection)
{ }

bool PickerStockTable::build(int costingMode, const std::function<void(int)>& progress)
{
    WorkTables w(m_connection);
    w.setProgress(progress);
    // The stock balance already holds every good's opening stock and lines per
    // depot; summing its descriptive rows per good and depot gives the table.
    // Until valuation F_price carries the summed cost and F_totalPrice the summed
    // line amount (the opening stock's amount is both).
    const bool ok = w.clear(QStringLiteral("tempGood"))
        && w.exec(QStringLiteral("insert into tempGood(F_code,F_dept,F_amount,F_price,F_totalPrice,F_flag) select "
                                 "F_GoodCode,F_Depot,sum(F_BegAmount + F_Amount),sum(F_BegPrice + F_CBprice),"
                                 "sum(F_BegPrice + F_TotalPrice),1 from StockBalance group by F_GoodCode,F_Depot "
                                 "having not (sum(F_BegAmount + F_Amount) = 0 and sum(F_BegPrice + F_CBprice) = 0 and "
                                 "sum(F_BegPrice + F_TotalPrice) = 0)"))
        && [&] {
               if (costingMode == 0)
                   return w.exec(QStringLiteral("update tempGood set F_price = g.F_enterPrice, F_totalPrice = "
                                                "g.F_enterPrice * tempGood.F_amount from t_goods as g where "
                                                "tempGood.F_code = g.F_code "));
               if (costingMode == 1)
                   return w.exec(QStringLiteral("update tempGood set F_totalPrice = F_price, F_price = ")
                       + WorkTables::unitValue(QStringLiteral("F_price"), QStringLiteral("F_amount")));
               return w.exec(QStringLiteral("update tempGood set F_price = ")
                   + WorkTables::unitValue(QStringLiteral("F_totalPrice"), QStringLiteral("F_amount")));
           }();
    if (!ok)
        m_error = w.errorString();
    return ok;
}

QString PickerStockTable::stockRowsSql(const Session& session)
{
    QString sql = QStringLiteral("select * from tempGood where F_code = :F_code ");
    if (session.restricted())
        sql += QStringLiteral("and ((F_dept in (:sessionDepots))Or(F_dept = '')or(F_dept is Null)) ");
    return sql;
}
