/*
 * Builds a repeatable stock-report test database from a seed, using Connection for every write and
 * filling a Business with the depots, goods and period that later steps read. generate lays down
 * depots, goods, opening stock and a mix of documents full of edge cases. generateSales adds
 * sales-family documents with whole numbers. addStatistics adds more statistics documents, then
 * gives every earlier header an employee and a source number and gives stock-count lines their
 * book and counted quantities. Each function stops at the first failed statement, puts the
 * database error and the SQL into *error, and returns false. The same seed replays the same random
 * choices.
 */
#include "stockreportsdata.h"

#include "app/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "documents/documentkinds.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>

namespace StockReportsData {
namespace {
// Rounds to two decimals, e.g. 3.14159 → 314.159 → 314 → 3.14, so stored prices and totals stay in
// whole cents.
double cents(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Local copy of a master row, kept so that document lines can repeat the good's type, spec, unit
// and address, and its name after the rename.
struct GoodRow
{
    QString code, name, type, spec, unit, address;
    double price;
};
} // namespace

// Fills b with the depot names, the goods codes, the period from 2024-02-01 to 2024-02-29 and the
// renamed good, and writes the rows they describe. generateSales and addStatistics both read b
// afterwards.
bool generate(Connection& c, quint32 seed, Business& b, QString* error)
{
    // Every random choice below comes from this generator in a fixed order, so adding or moving a
    // draw changes all the data that follows it.
    QRandomGenerator rng(seed);
    // Runs one statement with named parameters. On failure it writes the connection's error plus
    // the SQL into *error when one is given. No transaction wraps these inserts, so after a
    // failure the rows written so far remain.
    auto run = [&](const QString& sql, const SqlParams& p = {}) {
        if (c.exec(sql, p))
            return true;
        if (error)
            *error = c.errorString() + QStringLiteral(" in: ") + sql;
        return false;
    };
    // Typed null variants for columns that are meant to hold no value, kept apart from the empty
    // strings bound elsewhere.
    const QVariant nullText(QMetaType(QMetaType::QString)), nullInt(QMetaType(QMetaType::Int)),
        nullDouble(QMetaType(QMetaType::Double));
    // Two names carry a quote, an underscore and a percent sign, which a depot filter has to match
    // literally.
    b.depots = {u8("A仓"), u8("B仓"), u8("C'仓"), u8("D_5%仓")};
    b.periodFrom = QDate(2024, 2, 1);
    b.periodTo = QDate(2024, 2, 29);
    for (const QString& d : b.depots)
        if (!run(QStringLiteral("insert into t_code(F_Name,F_type) values(:n,'depot')"), {{QStringLiteral("n"), d}}))
            return false;
    // "饮料类" begins like "饮料" but is not below it.
    const QStringList types {
        u8("\\\\食品\\饮料"), u8("\\\\食品\\饮料类"), u8("\\\\食品"), u8("\\\\五金\\工具"), u8("\\\\五金\\工具\\手动")};
    const QStringList specs {QStringLiteral("500ml"), QStringLiteral("1L"), u8("10寸"), QString()};
    QList<GoodRow> goods;
    const int nGoods = 14;
    // The goods are indexed 0 to 13, and b.goods keeps the same order, so an index into b.goods
    // elsewhere picks the same good.
    for (int i = 0; i < nGoods; ++i) {
        GoodRow g;
        // Good 7's code has a quote and good 8's name has a percent sign, to test literal matching
        // on code and name.
        g.code = i == 7 ? QStringLiteral("G'07") : QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0'));
        g.name = i == 8 ? u8("五折50%装") : u8("货品") + QString::number(i);
        g.type = types[i % types.size()];
        g.spec = specs[i % specs.size()];
        g.unit = u8("箱");
        // Every third good, starting with good 0, has an empty address.
        g.address = i % 3 ? u8("杭州") : QString();
        // A price between 1 and 41 in cents; for example, a draw of 0.5 gives 21.00.
        g.price = cents(1 + rng.generateDouble() * 40);
        goods << g;
        b.goods << g.code;
        // Good 3 is stopped, good 4 has no stop flag at all, good 5 no reference price.
        const QVariant flag = i == 3 ? QVariant(1) : (i == 4 ? nullInt : QVariant(0));
        // The upper stock limit is 20 to 59. Good 6 has both limits at zero and good 9 has no
        // upper limit.
        const QVariant up = i == 6 ? QVariant(0.0) : (i == 9 ? nullDouble : QVariant(double(20 + rng.bounded(40))));
        // The lower limit is 0, 5 or 10.
        const QVariant down = i == 6 ? QVariant(0.0) : QVariant(double(rng.bounded(3) * 5));
        // Good 5 is stored with a null F_EnterPrice, but its local price is still used below for
        // line costs. F_RQ1 gets a real date only for odd goods and Dates::emptyDate for even
        // ones.
        if (!run(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Type,F_Spec,F_Unit,F_EnterPrice,F_DeptUp,"
                                "F_DeptDown,F_Flag,F_address,F_ZF1,F_SZ1,F_RQ1) values(:c,:n,:t,:s,:u,:p,:up,:down,:f,"
                                ":a,:z,:sz,:rq)"),
                {{QStringLiteral("c"), g.code}, {QStringLiteral("n"), g.name}, {QStringLiteral("t"), g.type},
                    {QStringLiteral("s"), g.spec}, {QStringLiteral("u"), g.unit},
                    {QStringLiteral("p"), i == 5 ? nullDouble : QVariant(g.price)}, {QStringLiteral("up"), up},
                    {QStringLiteral("down"), down}, {QStringLiteral("f"), flag}, {QStringLiteral("a"), g.address},
                    {QStringLiteral("z"), u8("备注") + QString::number(i % 3)}, {QStringLiteral("sz"), i * 1.5},
                    {QStringLiteral("rq"), Dates::sqlDate(i % 2 ? QDate(2023, 5, 1) : Dates::emptyDate())}}))
            return false;
    }
    // Good 1 is renamed halfway through the documents, and its code is recorded so a test can look
    // for both names.
    b.renamedGood = goods[1].code;

    // Opening stock, also of a good the master lacks and in a depot without a name.
    auto opening = [&](const QString& depot, const QString& good, double amount, double total) {
        // Opening stock has a zero unit price. Only the amount and the total carry values.
        return run(
            QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) values(:d,:g,"
                           ":a,0,:t)"),
            {{QStringLiteral("d"), depot}, {QStringLiteral("g"), good}, {QStringLiteral("a"), amount},
                {QStringLiteral("t"), total}});
    };
    for (const GoodRow& g : goods)
        for (const QString& d : b.depots)
            if (rng.bounded(100) < 35) {
                // Amounts go in half steps from 0.5 to 40, and the total is the amount times the
                // good's price, in cents.
                const double a = (1 + rng.bounded(80)) * 0.5;
                if (!opening(d, g.code, a, cents(a * g.price)))
                    return false;
            }
    // ZZ9 has no row in t_goods, and the second row's depot name is empty.
    if (!opening(u8("A仓"), QStringLiteral("ZZ9"), 4, 40) || !opening(QString(), goods[0].code, 2, 7))
        return false;

    // A kind together with its stock direction and its document-code prefix.
    struct KindRow
    {
        int kind, operFlag;
        QString prefix;
    };
    QList<KindRow> kinds;
    // The list order from DocumentKinds::all decides which kind each early document gets.
    for (const DocumentKind& k : DocumentKinds::all())
        kinds << KindRow {k.kind, k.operFlag, k.prefix};
    // Kinds an older database may still hold.
    kinds << KindRow {6, 1, QStringLiteral("OLD")} << KindRow {-6, -1, QStringLiteral("OLD")};
    const QStringList partners {u8("华联超市"), u8("O'Brien商行"), u8("生产车间"), QString()};
    const int nDocs = 70;
    const QDate first(2024, 1, 10);
    int seq = 0;
    for (int n = 0; n < nDocs; ++n) {
        // The first kinds.size() documents take each kind once, in order, so every kind, the old
        // ones included, gets at least one document. After that the kind is chosen at random.
        const KindRow* pick = n < int(kinds.size()) ? &kinds[n] : &kinds[rng.bounded(int(kinds.size()))];
        // An assembly and a dismantling written with the other stock direction.
        for (const KindRow& kr : kinds)
            if ((n == 50 && kr.kind == 12) || (n == 51 && kr.kind == 13))
                pick = &kr;
        const KindRow& k = *pick;
        // The default day falls from 2024-01-10 to 2024-03-19. For n % 9 from 0 to 3 it is
        // replaced by the first or last day of the period or the day just outside it.
        QDate day = first.addDays(rng.bounded(70));
        // Documents on both edges of the period and just outside it.
        switch (n % 9) {
        case 0:
            day = b.periodFrom;
            break;
        case 1:
            day = b.periodTo;
            break;
        case 2:
            day = b.periodFrom.addDays(-1);
            break;
        case 3:
            day = b.periodTo.addDays(1);
            break;
        default:
            break;
        }
        // At document 35 the master row and the local copy are renamed together. Lines written
        // before this carry the old name and lines after it carry the new one, while t_goods holds
        // only the new one.
        if (n == nDocs / 2
            && !run(QStringLiteral("update t_goods set F_Name = :n where F_Code = :c"),
                {{QStringLiteral("n"), goods[1].name + u8("(新)")}, {QStringLiteral("c"), goods[1].code}}))
            return false;
        if (n == nDocs / 2)
            goods[1].name += u8("(新)");
        const int d = rng.bounded(int(b.depots.size()));
        // The second depot always differs from d. For example, with 4 depots and d = 3, a draw of
        // 2 gives (3 + 1 + 2) % 4 = 2.
        const int d2 = (d + 1 + rng.bounded(int(b.depots.size()) - 1)) % int(b.depots.size());
        QVariant depot = b.depots[d];
        QVariant client = partners[rng.bounded(int(partners.size()))];
        // Transfers and assemblies name the other depot as the client, and the stock count (kind
        // 11) has an empty client.
        if (k.kind == 10 || k.kind == 12 || k.kind == 13)
            client = b.depots[d2];
        else if (k.kind == 11)
            client = QString();
        int operFlag = k.operFlag;
        QVariant makeDate = Dates::sqlDate(day);
        // Documents 40 to 53 each carry one defect: an empty depot (40), a null depot (41), a null
        // make date (45), a reversed direction (50, 51), a zero direction (52) and a null
        // direction (53).
        if (n == 40)
            depot = QString(); // a depot name left empty
        if (n == 41)
            depot = nullText;
        if (n == 45)
            makeDate = QVariant(QMetaType(QMetaType::QString));
        // Documents 50 and 51 were forced to kinds 12 and 13 above, so here an assembly and a
        // dismantling get the opposite sign.
        if (n == 50 || n == 51)
            operFlag = -operFlag;
        if (n == 52)
            operFlag = 0;
        // The code is the prefix, then the day, then a running number, e.g. "…20240201007". The
        // running number keeps codes unique even when the prefix and day repeat.
        const QString code = k.prefix + day.toString(QStringLiteral("yyyyMMdd"))
            + QStringLiteral("%1").arg(++seq, 3, 10, QLatin1Char('0'));
        // About one document in three is audited, with auditor 't' and check flag 1. The others
        // get an empty auditor and a null check flag.
        const bool audited = rng.bounded(3) == 0;
        // F_Date is one day after F_MakeDate, so a document made on 2024-02-29 has an F_Date
        // outside the period.
        if (!run(QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Maker,F_Date,F_Auditer,"
                                "F_CheckFlag,F_Flag,F_OperFlag,F_TotalPrice) values(:code,:d,:cl,:md,'t',:dt,:au,:ck,"
                                ":k,:o,0)"),
                {{QStringLiteral("code"), code}, {QStringLiteral("d"), depot}, {QStringLiteral("cl"), client},
                    {QStringLiteral("md"), makeDate}, {QStringLiteral("dt"), Dates::sqlDate(day.addDays(1))},
                    {QStringLiteral("au"), audited ? QStringLiteral("t") : QString()},
                    {QStringLiteral("ck"), audited ? QVariant(1) : nullInt}, {QStringLiteral("k"), k.kind},
                    {QStringLiteral("o"), n == 53 ? nullInt : QVariant(operFlag)}}))
            return false;
        // One to four lines, plus a product line for assembly kinds.
        const int nLines = 1 + rng.bounded(4);
        int lastGood = -1;
        double lastPrice = 0;
        for (int l = 0; l < nLines + ((k.kind == 12 || k.kind == 13) ? 1 : 0); ++l) {
            const bool product = (k.kind == 12 || k.kind == 13) && l == 0;
            // Now and then a second line of the same good at the same price.
            const bool repeat = lastGood >= 0 && rng.bounded(4) == 0;
            // After the first line, about one line in four repeats the previous good.
            const int g = repeat ? lastGood : rng.bounded(nGoods);
            const GoodRow& gr = goods[g];
            // Amounts go in quarter steps from 0.25 to 10, and stock-count lines are negative half
            // the time.
            double amount = (1 + rng.bounded(40)) * 0.25;
            if (k.kind == 11 && rng.bounded(2))
                amount = -amount;
            // The price is the master price times 0.8, 0.9, 1.0, 1.1 or 1.2, in cents. Half of the
            // repeated lines reuse the last price, giving two lines with the same good and the
            // same price.
            const double price = repeat && rng.bounded(2) ? lastPrice : cents(gr.price * (0.8 + rng.bounded(5) * 0.1));
            lastGood = g;
            lastPrice = price;
            // The total uses the line price and the cost uses the master price. For example, 2.5
            // at 4.40 with a master price of 4.00 gives a total of 11.00 and a cost of 10.00.
            const double total = cents(amount * price);
            const double cost = cents(amount * gr.price);
            // About one line in three gets a batch label of 批次0 or 批次1. The rest are null.
            const QVariant zf = rng.bounded(3) == 0 ? QVariant(u8("批次") + QString::number(rng.bounded(2))) : nullText;
            // Only odd lines carry the good's address. A non-product line's flag is 0 when l % 3
            // is 0 and null otherwise. F_SZ1 is 2.5 or null, and F_RQ1 is Jan 1 or Jan 2, 2024.
            if (!run(
                    QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Type,F_Spec,F_Unit,F_Amount,"
                                   "F_Price,F_TotalPrice,F_CBprice,F_Address,F_flag,F_ZF1,F_SZ1,F_RQ1) values(:c,:g,:n,"
                                   ":t,:s,:u,:a,:p,:tp,:cb,:ad,:f,:z,:sz,:rq)"),
                    {{QStringLiteral("c"), code}, {QStringLiteral("g"), gr.code}, {QStringLiteral("n"), gr.name},
                        {QStringLiteral("t"), gr.type}, {QStringLiteral("s"), gr.spec}, {QStringLiteral("u"), gr.unit},
                        {QStringLiteral("a"), amount}, {QStringLiteral("p"), price}, {QStringLiteral("tp"), total},
                        {QStringLiteral("cb"), cost}, {QStringLiteral("ad"), l % 2 ? gr.address : QString()},
                        {QStringLiteral("f"), product ? QVariant(1) : (l % 3 ? nullInt : QVariant(0))},
                        {QStringLiteral("z"), zf}, {QStringLiteral("sz"), rng.bounded(2) ? QVariant(2.5) : nullDouble},
                        {QStringLiteral("rq"), Dates::sqlDate(QDate(2024, 1, 1 + rng.bounded(2)))}}))
                return false;
        }
    }
    // A good known only from a line whose header is gone, and a line of a known good.
    if (!run(QStringLiteral("insert into t_goods(F_Code,F_Name,F_Flag,F_DeptUp,F_DeptDown) values('N1','N1',0,9,1)"))
        || !run(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_Price,F_TotalPrice,"
                               "F_CBprice) values('LOST002','N1','N1',1,1,1,1)")))
        return false;
    // Good 2's line points at header LOST001, which is never inserted. The result of this last
    // insert is the function's result.
    return run(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Amount,F_Price,F_TotalPrice,F_CBprice)"
                              " values('LOST001',:g,:n,3,2,6,6)"),
        {{QStringLiteral("g"), goods[2].code}, {QStringLiteral("n"), goods[2].name}});
}

// Needs every code in b.goods to exist in t_goods, because each line is copied out of the master
// by a select. It draws one to twelve depots and goods from b, so generate must run first.
bool generateSales(Connection& c, quint32 seed, const Business& b, QString* error)
{
    // XOR-ing the seed with a constant gives this step its own random stream, different from
    // generate's for the same seed.
    QRandomGenerator rng(seed ^ 0x5a1e5u);
    auto run = [&](const QString& sql, const SqlParams& p = {}) {
        if (c.exec(sql, p))
            return true;
        if (error)
            *error = c.errorString() + QStringLiteral(" in: ") + sql;
        return false;
    };
    const QVariant nullText(QMetaType(QMetaType::QString));
    auto header = [&](const QString& code, int kind, int operFlag, const QVariant& depot, const QVariant& client,
                      const QDate& day, const QVariant& employee, const QVariant& oldCode) {
        // F_MakeDate and F_Date are both bound from :md, so here they are always the same day. The
        // headers have no audit fields.
        return run(
            QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Maker,F_Date,F_Flag,"
                           "F_OperFlag,F_TotalPrice,F_EmpName,F_OLDcode) values(:code,:d,:cl,:md,'t',:md,:k,:o,0,"
                           ":e,:old)"),
            {{QStringLiteral("code"), code}, {QStringLiteral("d"), depot}, {QStringLiteral("cl"), client},
                {QStringLiteral("md"), Dates::sqlDate(day)}, {QStringLiteral("k"), kind},
                {QStringLiteral("o"), operFlag}, {QStringLiteral("e"), employee}, {QStringLiteral("old"), oldCode}});
    };
    // Whole amounts and costs: SQLite stores them as integers.
    auto line = [&](const QString& code, const QString& good, const QString& name, int amount, int price, int cost,
                    const QVariant& flag, const QVariant& zf1) {
        // Type, spec and unit come from the master through insert…select. If the code is missing
        // from t_goods, the select matches no row and no line is written. The name comes from the
        // caller, and the total is amount × price.
        return run(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Type,F_Spec,F_Unit,F_Amount,"
                                  "F_Price,F_TotalPrice,F_CBprice,F_flag,F_ZF1) select :c,F_Code,:n,F_Type,F_Spec,"
                                  "F_Unit,:a,:p,:t,:cb,:f,:z from t_goods where F_Code = :g"),
            {{QStringLiteral("c"), code}, {QStringLiteral("g"), good}, {QStringLiteral("n"), name},
                {QStringLiteral("a"), amount}, {QStringLiteral("p"), price}, {QStringLiteral("t"), amount * price},
                {QStringLiteral("cb"), cost}, {QStringLiteral("f"), flag}, {QStringLiteral("z"), zf1}});
    };
    struct SalesKind
    {
        int kind, operFlag;
    };
    // The 16 entries are cycled over 48 documents, so each entry is used three times. Kind -2
    // appears in three entries and kind 2 in two. Kind 12 is given direction -1.
    const QList<SalesKind> kinds {{-2, -1}, {2, 1}, {-2, -1}, {1, 1}, {-1, -1}, {3, 1}, {-3, -1}, {4, 1}, {-5, -1},
        {5, 1}, {10, 1}, {11, 1}, {12, -1}, {13, 1}, {-2, -1}, {2, 1}};
    // 张三 is a prefix of 张三丰, and one entry is empty. The index is drawn up to size inclusive, so
    // the extra value gives a typed null.
    const QStringList employees {u8("张三"), u8("张三丰"), u8("O'Neil"), QString()};
    // SO-1 is a prefix of SO-10, one code has a quote and one is empty. A null is possible here
    // too, as with the employees.
    const QStringList oldCodes {QStringLiteral("SO-1"), QStringLiteral("S'2"), QString(), QStringLiteral("SO-10")};
    // Two clients share the prefix 华联.
    const QStringList clients {u8("华联超市"), u8("O'Brien商行"), u8("华联二店")};
    // Days that end and begin the ten-day periods, and the period's edges.
    const QList<QDate> days {QDate(2024, 1, 31), b.periodFrom, QDate(2024, 2, 5), QDate(2024, 2, 10),
        QDate(2024, 2, 11), QDate(2024, 2, 20), QDate(2024, 2, 21), b.periodTo, QDate(2024, 3, 1), QDate(2024, 3, 31)};
    int seq = 0;
    for (int n = 0; n < 48; ++n) {
        const SalesKind& k = kinds[n % kinds.size()];
        // Each document falls on one of ten days: the ten-day boundaries, both period edges, and
        // days before and after the period.
        const QDate day = days[rng.bounded(int(days.size()))];
        const QString code = QStringLiteral("XS%1%2")
                                 .arg(day.toString(QStringLiteral("yyyyMMdd")))
                                 .arg(++seq, 3, 10, QLatin1Char('0'));
        const int d = rng.bounded(int(b.depots.size()));
        const QString depot = b.depots[d];
        QVariant client = clients[rng.bounded(int(clients.size()))];
        // The second depot is never d, computed the same way as in generate.
        if (k.kind == 10 || k.kind == 12 || k.kind == 13)
            client = b.depots[(d + 1 + rng.bounded(int(b.depots.size()) - 1)) % int(b.depots.size())];
        const int e = rng.bounded(int(employees.size()) + 1);
        const QVariant employee = e < employees.size() ? QVariant(employees[e]) : nullText;
        const int o = rng.bounded(int(oldCodes.size()) + 1);
        const QVariant oldCode = o < oldCodes.size() ? QVariant(oldCodes[o]) : nullText;
        if (!header(code, k.kind, k.operFlag, depot, client, day, employee, oldCode))
            return false;
        // One to three lines, plus the product line for kinds 12 and 13.
        const int nLines = 1 + rng.bounded(3) + ((k.kind == 12 || k.kind == 13) ? 1 : 0);
        for (int l = 0; l < nLines; ++l) {
            const bool product = (k.kind == 12 || k.kind == 13) && l == 0;
            const int g = rng.bounded(int(b.goods.size()));
            // Stock-count lines are negative half the time, from -1 to -5. Otherwise the amount is
            // 1 to 12.
            const int amount = (k.kind == 11 && rng.bounded(2)) ? -(1 + rng.bounded(5)) : 1 + rng.bounded(12);
            const int price = 2 + rng.bounded(30);
            // The unit cost is 1 to price, so cost never exceeds the line total in size. For
            // example, amount 4 and a draw of 6 give 4 × 7 = 28.
            const int cost = amount * (1 + rng.bounded(price));
            const QVariant zf = rng.bounded(3) == 0 ? QVariant(u8("批次") + QString::number(rng.bounded(2))) : nullText;
            // The line name is 货品 plus the index, not the master's name, so a good renamed or
            // named differently in t_goods shows a different name on these lines.
            if (!line(code, b.goods[g], u8("货品") + QString::number(g), amount, price, cost,
                    product ? QVariant(1) : QVariant(0), zf))
                return false;
        }
    }
    // A sales document without lines.
    if (!header(
            QStringLiteral("XSEMPTY"), -2, -1, b.depots[0], clients[0], QDate(2024, 2, 11), employees[0], oldCodes[0]))
        return false;
    // An issue and a return that cancel to a zero amount: profit 40 - 50 = -10.
    return header(QStringLiteral("XSZERO1"), -2, -1, b.depots[1], clients[0], QDate(2024, 4, 15), employees[1],
               oldCodes[0])
        && line(QStringLiteral("XSZERO1"), b.goods[0], u8("货品0"), 10, 10, 60, 0, nullText)
        && header(
            QStringLiteral("XSZERO2"), 2, 1, b.depots[1], clients[0], QDate(2024, 4, 15), employees[1], oldCodes[0])
        && line(QStringLiteral("XSZERO2"), b.goods[0], u8("货品0"), 10, 10, 50, 0, nullText);
}

// Run after generate and generateSales. The header update below touches every header whose code
// does not begin with ST, which includes those written earlier.
bool addStatistics(Connection& c, quint32 seed, const Business& b, QString* error)
{
    // A third seed variant, so this step's draws are independent of the other two.
    QRandomGenerator rng(seed ^ 0x5a17u);
    auto run = [&](const QString& sql, const SqlParams& p = {}) {
        if (c.exec(sql, p))
            return true;
        if (error)
            *error = c.errorString() + QStringLiteral(" in: ") + sql;
        return false;
    };
    // Runs a select directly on c.db() and collects the first column as an id and the second as a
    // double. Errors go into *error the same way as in run.
    auto ids = [&](const QString& sql, QList<QPair<qint64, double>>& out) {
        QSqlQuery q(c.db());
        if (!q.exec(sql)) {
            if (error)
                *error = q.lastError().text() + QStringLiteral(" in: ") + sql;
            return false;
        }
        while (q.next())
            out << qMakePair(q.value(0).toLongLong(), q.value(1).toDouble());
        return true;
    };
    const QVariant nullText(QMetaType(QMetaType::QString));
    // Six employees, including an empty string, a typed null and an underscore, which must not act
    // as a wildcard.
    const QList<QVariant> employees {u8("张三"), u8("张三丰"), u8("O'Neil"), QString(), nullText, u8("李_四")};
    // Source numbers with a quote, an empty string, a null and a percent sign.
    const QList<QVariant> oldCodes {
        QStringLiteral("PO-001"), QStringLiteral("PO-002"), u8("X'1"), QString(), nullText, u8("50%单")};

    // More documents of the statistics families with their usual stock direction:
    // whole quantities and prices, a few goods and partners, so that the same good
    // meets the same partner in a kind and its counter kind.
    const QList<int> kinds {1, -1, -2, 2, 3, -3, 4, 5, -5, 10, 11, 12, 13, 1, -1, 3};
    const QStringList partners {u8("华联超市"), u8("O'Brien商行"), u8("生产车间")};
    const int nDocs = 64;
    // 64 documents cycle the 16 kinds four times.
    for (int n = 0; n < nDocs; ++n) {
        const int kind = kinds[n % kinds.size()];
        // A kind missing from DocumentKinds stops the step with "no kind N".
        const DocumentKind* k = DocumentKinds::find(kind);
        if (!k) {
            if (error)
                *error = QStringLiteral("no kind %1").arg(kind);
            return false;
        }
        // Days run from 2024-01-22 to 2024-03-11. Documents with n % 5 of 0 or 1 fall on the first
        // or last day of the period.
        QDate day = b.periodFrom.addDays(rng.bounded(50) - 10);
        if (n % 5 == 0)
            day = b.periodFrom;
        else if (n % 5 == 1)
            day = b.periodTo;
        const int d = rng.bounded(int(b.depots.size()));
        const QString depot = b.depots[d];
        // The partner changes every three documents, e.g. n = 0, 1, 2 use the first. A kind and
        // its counter kind next to it in the list therefore often share a partner.
        QVariant client = partners[(n / 3) % partners.size()];
        if (kind == 10 || kind == 12 || kind == 13)
            client = b.depots[(d + 1 + rng.bounded(int(b.depots.size()) - 1)) % int(b.depots.size())];
        else if (kind == 11)
            client = QString();
        // The ST prefix plus n + 1 makes codes unique and lets the later header update skip these
        // documents.
        const QString code = QStringLiteral("ST%1%2")
                                 .arg(day.toString(QStringLiteral("yyyyMMdd")))
                                 .arg(n + 1, 3, 10, QLatin1Char('0'));
        // Employees are cycled by n % 6, and each source number is used for two consecutive
        // documents.
        if (!run(QStringLiteral("insert into DepotM(F_Code,F_Depot,F_Client,F_MakeDate,F_Maker,F_Date,F_Flag,"
                                "F_OperFlag,F_TotalPrice,F_EmpName,F_OldCode) values(:code,:d,:cl,:md,'t',:md,:k,:o,0,"
                                ":e,:old)"),
                {{QStringLiteral("code"), code}, {QStringLiteral("d"), depot}, {QStringLiteral("cl"), client},
                    {QStringLiteral("md"), Dates::sqlDate(day)}, {QStringLiteral("k"), kind},
                    {QStringLiteral("o"), k->operFlag}, {QStringLiteral("e"), employees[n % employees.size()]},
                    {QStringLiteral("old"), oldCodes[(n / 2) % oldCodes.size()]}}))
            return false;
        const bool assembly = kind == 12 || kind == 13;
        // Assemblies get three lines with the product first. Other kinds get one to three lines.
        const int nLines = assembly ? 3 : 1 + rng.bounded(3);
        int lastGood = -1;
        for (int l = 0; l < nLines; ++l) {
            // Production now and then receives the same good again at another price.
            const bool again = kind == 3 && lastGood >= 0 && rng.bounded(2) == 0;
            // Only the first six goods of b.goods are used, so the same goods come back often.
            const int g = again ? lastGood : rng.bounded(6);
            lastGood = g;
            // Whole numbers only: the total is amount × price and the cost is amount × (price -
            // 1). For example, 3 at 7 gives a total of 21 and a cost of 18.
            const double amount = 1 + rng.bounded(8);
            const double price = 2 + rng.bounded(20);
            if (!run(QStringLiteral("insert into DepotD(F_Code,F_GoodCode,F_GoodName,F_Type,F_Spec,F_Unit,F_Address,"
                                    "F_Amount,F_Price,F_TotalPrice,F_CBprice,F_flag,F_Mem) select :c,F_Code,F_Name,"
                                    "F_Type,F_Spec,F_Unit,F_address,:a,:p,:t,:cb,:f,:m from t_goods where F_Code = :g"),
                    {{QStringLiteral("c"), code}, {QStringLiteral("g"), b.goods[g]}, {QStringLiteral("a"), amount},
                        {QStringLiteral("p"), price}, {QStringLiteral("t"), amount * price},
                        {QStringLiteral("cb"), amount * (price - 1)},
                        {QStringLiteral("f"), assembly && l == 0 ? QVariant(1) : QVariant(0)},
                        {QStringLiteral("m"), l == 1 ? QVariant(u8("备注'") + QString::number(n)) : nullText}}))
                return false;
        }
    }

    // Employees and source numbers on every header, generate()'s too.
    QList<QPair<qint64, double>> headers, counts;
    // Selects the headers written before this step. The 0 only fills the second column that ids
    // reads.
    if (!ids(QStringLiteral("select F_ID, 0 from DepotM where F_Code not like 'ST%' order by F_ID"), headers))
        return false;
    // Each earlier header gets a random employee and a random source number, both possibly empty
    // or null.
    for (const auto& h : headers)
        if (!run(QStringLiteral("update DepotM set F_EmpName = :e, F_OldCode = :o where F_ID = :id"),
                {{QStringLiteral("e"), employees[rng.bounded(int(employees.size()))]},
                    {QStringLiteral("o"), oldCodes[rng.bounded(int(oldCodes.size()))]},
                    {QStringLiteral("id"), h.first}}))
            return false;
    // Book and counted quantities: counted = book + the difference on the line.
    if (!ids(QStringLiteral("select d.F_ID, d.F_Amount from DepotD d join DepotM m on m.F_Code = d.F_Code where "
                            "m.F_Flag = 11 order by d.F_ID"),
            counts))
        return false;
    // Covers every line whose header is a stock count, from any step. Lines without a header are
    // left out by the join.
    for (const auto& l : counts) {
        // The book quantity goes in half steps from 0 to 29.5. The counted quantity adds the line
        // amount, e.g. 12.5 + (-1.25) = 11.25.
        const double book = rng.bounded(60) * 0.5;
        if (!run(QStringLiteral("update DepotD set F_curAmount = :b, F_SJamount = :s where F_ID = :id"),
                {{QStringLiteral("b"), book}, {QStringLiteral("s"), book + l.second}, {QStringLiteral("id"), l.first}}))
            return false;
    }
    // Succeeds only after every insert and update has succeeded.
    return true;
}
} // namespace StockReportsData
