/*
 * Fills a newly set-up database with demo master data and a run of stock documents. seed inserts
 * code lists, a goods-type tree, thirty goods with opening stock in two depots, partners,
 * employees and the company record, then hands over to DemoDocuments. DemoDocuments::write reads
 * the goods, opening stock and employees back and keeps an in-memory model of stock quantity and
 * cost, per depot and overall. It then generates eighty documents over the last 105 days from a
 * fixed cycle of kinds and a fixed-seed random generator. document() sets line costs, moves the
 * model's stock and writes one DepotM header with its DepotD lines; every insert stops at the
 * first failure and passes the error text up.
 */
#include "demobusiness.h"

#include "app/clock.h"
#include "app/text.h"
#include "connection.h"
#include "dates.h"

#include <QHash>
#include <QRandomGenerator>
#include <cmath>

// Inside a namespace of its own: the setup code next to it in a unity build
// has file-local helpers of the same names.
namespace DemoBusiness {
namespace {
// Returns false on failure and, when error is given, copies the connection's error text into it;
// callers stop at the first false and pass it up.
bool run(Connection& c, const QString& sql, const SqlParams& p, QString* error)
{
    if (!c.exec(sql, p)) {
        if (error)
            *error = c.errorString();
        return false;
    }
    return true;
}

// One t_goods row as write() reads it back; enterPrice is the cost used while a good has no stock
// quantity.
struct DemoGood
{
    QString code, name, barcode, type, spec, unit, address;
    double enterPrice = 0, salePrice = 0;
};

// A document line before it is written: good indexes m_goods, and cost is filled in by document().
// book and counted stay invalid except on stocktaking lines, and an invalid value is bound as a
// null number.
struct DemoLine
{
    DemoLine(int g, double a, double p, int f = 0)
        : good(g)
        , amount(a)
        , price(p)
        , flag(f)
    { }
    int good; // index into the goods
    double amount, price;
    int flag; // 1 the product of an assembly or dismantling
    double cost = 0; // F_CBprice
    QVariant book, counted; // stocktaking
};

// A few months of a small business's documents, written in date order the way the
// entry windows write them: line costs from the cost price of the moment, issues
// never beyond the stock of their depot, header totals from the lines.
class DemoDocuments
{
public:
    // With a fixed seed the random choices repeat from run to run, given the same starting data
    // and the same day.
    DemoDocuments(Connection& c, QString* error)
        : m_c(c)
        , m_error(error)
        , m_rng(20240901)
    { }

    bool write();

private:
    // A missing key reads as zero, so a depot and good that were never moved have no stock.
    double stock(const QString& depot, int good) const { return m_stock.value(key(depot, good)); }
    // Joins the depot name and the good index with a newline, so depot X and good 3 give the key
    // "X\n3".
    static QString key(const QString& depot, int good) { return depot + QLatin1Char('\n') + QString::number(good); }
    // Cost price of a unit (moving average): over all depots, or in one depot.
    double costPrice(int good, const QString& depot = {}) const
    {
        const QPair<double, double> t = depot.isEmpty() ? m_all.value(good) : m_depotCost.value(key(depot, good));
        // The pair holds quantity, then cost. With zero quantity the good's enter price is used;
        // otherwise cost is divided by quantity, so 10 units worth 240 give 24.
        return t.first == 0 ? m_goods[good].enterPrice : t.second / t.first;
    }
    // Updates the per-depot quantity, the per-depot quantity and cost pair, and the overall pair
    // together, so the three views stay in step. A negative amount and cost record an issue.
    void move(const QString& depot, int good, double amount, double cost)
    {
        m_stock[key(depot, good)] += amount;
        auto& d = m_depotCost[key(depot, good)];
        d.first += amount;
        d.second += cost;
        auto& a = m_all[good];
        a.first += amount;
        a.second += cost;
    }
    // Goods with at least one unit in the depot, in a shuffled order.
    QList<int> stocked(const QString& depot)
    {
        QList<int> out;
        for (int g = 0; g < m_goods.size(); ++g)
            if (stock(depot, g) >= 1)
                out << g;
        // Shuffles from the back, swapping each slot with a random one at or before it, so issues
        // take stocked goods in random order.
        for (int i = int(out.size()) - 1; i > 0; --i)
            out.swapItemsAt(i, m_rng.bounded(i + 1));
        return out;
    }
    // Draws n distinct good indexes. n must not exceed the number of goods, or the loop never
    // ends.
    QList<int> anyGoods(int n)
    {
        QList<int> out;
        while (out.size() < n) {
            const int g = m_rng.bounded(int(m_goods.size()));
            if (!out.contains(g))
                out << g;
        }
        return out;
    }
    // Rounds to cents, so 3.14159 becomes 3.14.
    double round2(double v) const { return std::round(v * 100.0) / 100.0; }
    bool document(int kind, const QDate& day, const QString& depot, const QString& client, QList<DemoLine> lines);

    Connection& m_c;
    QString* m_error;
    QRandomGenerator m_rng;
    QList<DemoGood> m_goods;
    QHash<QString, double> m_stock;
    QHash<int, QPair<double, double>> m_all; // quantity and cost over all depots
    QHash<QString, QPair<double, double>> m_depotCost;
    QHash<QString, int> m_sequence;
    QStringList m_employees;
};
} // namespace

// Writes one document of the given kind. An empty line list writes nothing and counts as success.
// Lines are taken by value because their costs are filled in here.
bool DemoDocuments::document(
    int kind, const QDate& day, const QString& depot, const QString& client, QList<DemoLine> lines)
{
    // Each kind maps to a code prefix and a stock direction (+1 in, -1 out), and the direction is
    // stored as F_OperFlag. Kind 10 and kinds 12 and 13 get their own handling in the stock step
    // below.
    static const QHash<int, QPair<const char*, int>> kinds {{1, {"CGD", 1}}, {-1, {"CTD", -1}}, {2, {"XTD", 1}},
        {-2, {"XSD", -1}}, {3, {"SCD", 1}}, {4, {"LTD", 1}}, {-3, {"LCD", -1}}, {5, {"JHD", 1}}, {-5, {"CRD", -1}},
        {10, {"DBD", 1}}, {11, {"PDD", 1}}, {12, {"ZZD", -1}}, {13, {"CXD", 1}}};
    if (lines.isEmpty())
        return true;
    const QString prefix = QString::fromLatin1(kinds[kind].first);
    const int operFlag = kinds[kind].second;
    const bool assembly = kind == 12 || kind == 13;
    // Line costs as the entry windows set them when the quantity is typed.
    for (DemoLine& l : lines) {
        // Purchases and their returns cost the typed price. In kinds 12 and 13 the product line
        // (flag 1) costs its rounded price total, and the other lines cost the cost price in the
        // document's depot. Every other kind costs the overall moving average at this moment,
        // which is why documents must be written in date order.
        if (kind == 1 || kind == -1)
            l.cost = l.amount * l.price;
        else if (assembly)
            l.cost = l.flag == 1 ? round2(l.amount * l.price) : l.amount * costPrice(l.good, depot);
        else
            l.cost = l.amount * costPrice(l.good);
        // Costs keep four decimals: 3 × 8.33333 = 24.99999 becomes 25.
        l.cost = std::round(l.cost * 10000.0) / 10000.0;
    }
    // The stock each line moves, by the balance rule.
    for (const DemoLine& l : lines) {
        // A transfer adds to the receiving depot and takes the same amount from client, which
        // holds the sending depot's name.
        if (kind == 10) {
            move(depot, l.good, l.amount, l.cost);
            move(client, l.good, -l.amount, -l.cost);
        } else if (assembly) {
            // With kind 12's direction of -1, the product enters depot and the other lines leave
            // client. Kind 13's direction of +1 reverses both moves.
            if (l.flag == 1)
                move(depot, l.good, -operFlag * l.amount, -operFlag * l.cost);
            else
                move(client, l.good, operFlag * l.amount, operFlag * l.cost);
        } else {
            move(depot, l.good, operFlag * l.amount, operFlag * l.cost);
        }
    }
    // The code is the prefix, the day as yyyyMMdd and a three-digit counter per prefix and day;
    // the second purchase on a day gets CGD, that day's digits, then 002.
    const QString code = prefix + day.toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral("%1").arg(++m_sequence[prefix + day.toString(Qt::ISODate)], 3, 10, QLatin1Char('0'));
    // The header total and quantity count only lines without flag 1, so in kinds 12 and 13 the
    // product line does not count.
    double total = 0, amount = 0;
    for (const DemoLine& l : lines)
        if (l.flag != 1) {
            total += round2(l.amount * l.price);
            amount += l.amount;
        }
    // Older documents are mostly audited; this fortnight's mostly not yet.
    const bool audited = day.daysTo(Clock::today()) > 14 ? m_rng.bounded(10) < 7 : m_rng.bounded(10) < 2;
    const QString maker = u8("系统管理员");
    // Typed null variants bind SQL NULL into a string or double column. Kinds 12 and 13 leave the
    // employee, the old code and the quantity null; other kinds write a random employee, an empty
    // string and the summed quantity.
    const QVariant noText(QMetaType(QMetaType::QString)), noNumber(QMetaType(QMetaType::Double));
    if (!run(m_c,
            QStringLiteral("insert into DepotM (F_Code, F_Depot, F_Client, F_MakeDate, F_Maker, F_Date, F_Auditer, "
                           "F_EmpName, F_TotalPrice, F_CheckFlag, F_OldCode, F_Flag, F_OperFlag, F_Mem, F_amount) "
                           "values (:code, :depot, :client, :day, :maker, :day, :auditer, :emp, :total, :checked, "
                           ":old, :kind, :oper, '', :amount)"),
            {{QStringLiteral("code"), code}, {QStringLiteral("depot"), depot}, {QStringLiteral("client"), client},
                {QStringLiteral("day"), Dates::sqlDate(day)}, {QStringLiteral("maker"), maker},
                {QStringLiteral("auditer"), audited ? maker : QString()},
                {QStringLiteral("emp"),
                    assembly ? noText : QVariant(m_employees[m_rng.bounded(int(m_employees.size()))])},
                {QStringLiteral("total"), total}, {QStringLiteral("checked"), audited ? 1 : 0},
                {QStringLiteral("old"), assembly ? noText : QVariant(QString())}, {QStringLiteral("kind"), kind},
                {QStringLiteral("oper"), operFlag}, {QStringLiteral("amount"), assembly ? noNumber : QVariant(amount)}},
            m_error))
        return false;
    // Lines of kinds 12 and 13 carry no barcode and null dates. Their non-product lines get a rate
    // of 1.0, and F_flag is 1 only on product lines, null elsewhere. Other lines put the empty
    // date in all three date columns.
    for (const DemoLine& l : lines) {
        const DemoGood& g = m_goods[l.good];
        const bool product = l.flag == 1;
        if (!run(m_c,
                QStringLiteral(
                    "insert into DepotD (F_Code, F_GoodCode, F_GoodName, F_TMcode, F_Type, F_Spec, F_Unit, "
                    "F_Amount, F_Price, F_Rate, F_TotalPrice, F_Mem, F_CBprice, F_Address, F_RQ1, F_RQ2, "
                    "F_RQ3, F_flag, F_curAmount, F_SJamount) values (:code, :good, :name, :bar, :type, "
                    ":spec, :unit, :amount, :price, :rate, :total, '', :cost, :address, :rq, :rq, :rq, :flag, "
                    ":book, :counted)"),
                {{QStringLiteral("code"), code}, {QStringLiteral("good"), g.code}, {QStringLiteral("name"), g.name},
                    {QStringLiteral("bar"), assembly ? QString() : g.barcode}, {QStringLiteral("type"), g.type},
                    {QStringLiteral("spec"), g.spec}, {QStringLiteral("unit"), g.unit},
                    {QStringLiteral("amount"), l.amount}, {QStringLiteral("price"), l.price},
                    {QStringLiteral("rate"), assembly && !product ? QVariant(1.0) : noNumber},
                    {QStringLiteral("total"), round2(l.amount * l.price)}, {QStringLiteral("cost"), l.cost},
                    {QStringLiteral("address"), g.address},
                    {QStringLiteral("rq"), assembly ? noText : QVariant(Dates::sqlDate(Dates::emptyDate()))},
                    {QStringLiteral("flag"), product ? QVariant(1) : QVariant(QMetaType(QMetaType::Int))},
                    {QStringLiteral("book"), l.book.isValid() ? l.book : noNumber},
                    {QStringLiteral("counted"), l.counted.isValid() ? l.counted : noNumber}},
                m_error))
            return false;
    }
    return true;
}

// Loads what seed wrote, replays the opening stock into the in-memory model, then generates the
// documents. A failed read returns that query's error text.
bool DemoDocuments::write()
{
    {
        QSqlQuery q(m_c.db());
        if (!q.exec(QStringLiteral("select F_Code, F_Name, F_Barcode, F_Type, F_Spec, F_Unit, F_address, "
                                   "F_EnterPrice, F_SalePrice from t_goods order by F_Code"))) {
            if (m_error)
                *m_error = q.lastError().text();
            return false;
        }
        while (q.next())
            m_goods << DemoGood {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                q.value(3).toString(), q.value(4).toString(), q.value(5).toString(), q.value(6).toString(),
                q.value(7).toDouble(), q.value(8).toDouble()};
        QHash<QString, int> byCode;
        for (int i = 0; i < m_goods.size(); ++i)
            byCode.insert(m_goods[i].code, i);
        if (!q.exec(QStringLiteral("select F_Depot, F_GoodCode, F_Amount, F_totalPrice from t_begDept"))) {
            if (m_error)
                *m_error = q.lastError().text();
            return false;
        }
        // Opening stock rows are matched to goods by code. A code not found falls back to index 0,
        // the value QHash::value gives for a missing key.
        while (q.next())
            move(q.value(0).toString(), byCode.value(q.value(1).toString()), q.value(2).toDouble(),
                q.value(3).toDouble());
        if (!q.exec(QStringLiteral("select F_Name from t_employee order by F_Code"))) {
            if (m_error)
                *m_error = q.lastError().text();
            return false;
        }
        while (q.next())
            m_employees << q.value(0).toString();
    }
    // With fewer than ten goods or no employees there is nothing to generate, and that is not an
    // error. Later draws need distinct goods and an employee to pick.
    if (m_goods.size() < 10 || m_employees.isEmpty())
        return true;
    const QString main = u8("总仓库"), shop = u8("门市仓"), raw = u8("原料仓");
    const QStringList suppliers {
        u8("杭州清泉饮品有限公司"), u8("永康精工工具厂"), u8("温州东海标准件厂"), u8("日照晨鸣纸业")};
    const QStringList clients {
        u8("华联超市"), u8("家乐福便利店"), u8("金鑫五金商行"), u8("晨光文具店"), u8("恒达建材公司")};
    const QString workshop = u8("生产车间");
    const QStringList departments {u8("销售部"), u8("仓储部"), workshop};
    // Picks a random entry; the list must not be empty.
    auto pick = [&](const QStringList& l) { return l[m_rng.bounded(int(l.size()))]; };
    // An issue of up to n goods of the depot, each at most what is there.
    auto issueLines = [&](const QString& depot, int n, int most, bool sale) {
        QList<DemoLine> out;
        for (int g : stocked(depot)) {
            if (out.size() >= n)
                break;
            // Quantities are whole: a random 1 to most, capped by the stock, then floored. A stock
            // of 2.5 and a draw of 4 give 2. Only goods with at least one unit are offered, so
            // each line has at least 1.
            const double a = qMin(stock(depot, g), double(1 + m_rng.bounded(most)));
            // Sales use the sale price; other issues use the rounded current overall average cost.
            const double price = sale ? m_goods[g].salePrice : round2(costPrice(g));
            out << DemoLine(g, std::floor(a), price);
        }
        return out;
    };
    auto receiptLines = [&](int n, int most, bool purchase) {
        QList<DemoLine> out;
        for (int g : anyGoods(n)) {
            const double price
                = purchase ? round2(m_goods[g].enterPrice * (0.95 + m_rng.bounded(11) / 100.0)) : round2(costPrice(g));
            // Each receipt line gets between 5 and 4 + most units.
            out << DemoLine(g, double(5 + m_rng.bounded(most)), price);
        }
        return out;
    };
    // Three and a half months up to today, every kind of document several times.
    const QDate today = Clock::today();
    const QDate first = today.addDays(-105);
    const int kindsCycle[] = {1, -2, 10, -2, 3, -3, 1, -2, 2, -1, 5, -5, 4, 11, 12, 13, -2, 1, 10, -2};
    const int count = 80;
    for (int i = 0; i < count; ++i) {
        // Documents are spread over the 105 days by integer division, and the last three fall on
        // today. Index 40 lands 40 × 105 / 80 = 52 days after the first day.
        const QDate day = i >= count - 3 ? today : first.addDays(i * 105 / count);
        // The twenty-kind cycle repeats four times over the eighty documents.
        int kind = kindsCycle[i % (sizeof kindsCycle / sizeof kindsCycle[0])];
        if (i == 0)
            kind = 1; // the raw-material depot is stocked first
        QList<DemoLine> lines;
        QString depot = main, client;
        switch (kind) {
        case 1:
            // Purchases at indexes divisible by three stock the raw-material depot; the others
            // stock the main depot.
            depot = i % 3 == 0 ? raw : main;
            client = pick(suppliers);
            lines = receiptLines(3 + m_rng.bounded(3), 60, true);
            break;
        case -1:
            client = pick(suppliers);
            lines = issueLines(main, 1 + m_rng.bounded(2), 5, false);
            // Returns to a supplier are priced back at the enter price, and for this kind that
            // price also sets the line cost.
            for (DemoLine& l : lines)
                l.price = round2(m_goods[l.good].enterPrice);
            break;
        case -2:
            depot = m_rng.bounded(10) < 7 ? shop : main;
            client = pick(clients);
            lines = issueLines(depot, 2 + m_rng.bounded(4), 12, true);
            break;
        case 2: {
            // Sales returns bring any goods into the shop at the sale price, whatever the shop
            // holds.
            depot = shop;
            client = pick(clients);
            for (int g : anyGoods(1 + m_rng.bounded(2)))
                lines << DemoLine(g, double(1 + m_rng.bounded(3)), m_goods[g].salePrice);
            break;
        }
        case 3:
            client = workshop;
            lines = receiptLines(2 + m_rng.bounded(2), 30, false);
            break;
        case -3:
            depot = m_rng.bounded(2) ? raw : main;
            client = pick(departments);
            lines = issueLines(depot, 1 + m_rng.bounded(3), 8, false);
            break;
        case 4:
            depot = raw;
            client = workshop;
            lines = receiptLines(1, 4, false);
            break;
        case 5:
            client = pick(clients);
            lines = receiptLines(1 + m_rng.bounded(2), 10, false);
            break;
        case -5:
            client = pick(clients);
            lines = issueLines(main, 1 + m_rng.bounded(2), 6, false);
            break;
        case 10:
            depot = shop;
            client = main;
            lines = issueLines(main, 3 + m_rng.bounded(4), 20, false);
            break;
        case 11: {
            depot = m_rng.bounded(2) ? shop : main;
            for (int g : stocked(depot)) {
                if (lines.size() >= 3)
                    break;
                const double book = stock(depot, g);
                // A counted quantity is one or two units above or below the book quantity, never
                // below zero. The line amount is the difference, so book 7 counted 5 gives -2,
                // which the kind's +1 direction turns into a stock decrease.
                const double counted = qMax(0.0, book + (m_rng.bounded(2) ? 1 : -1) * (1 + m_rng.bounded(2)));
                DemoLine l(g, counted - book, round2(costPrice(g)));
                l.book = book;
                l.counted = counted;
                lines << l;
            }
            break;
        }
        case 12: {
            // A gift set made in the main depot from what lies in the raw-material depot.
            client = raw;
            const QList<DemoLine> parts = issueLines(raw, 2 + m_rng.bounded(2), 3, false);
            if (parts.isEmpty())
                break;
            const int product = anyGoods(1).first();
            const double qty = 1 + m_rng.bounded(2);
            double cost = 0;
            for (const DemoLine& p : parts) {
                // Parts and product are priced from costs in the main depot, which depot still
                // names. The product line goes first, priced at the parts' cost divided by its
                // quantity, so parts costing 90 for 2 sets give 45 a set.
                DemoLine l(p.good, p.amount, round2(costPrice(p.good, depot)));
                cost += l.amount * costPrice(p.good, depot);
                lines << l;
            }
            lines.prepend(DemoLine(product, qty, round2(cost / qty), 1));
            break;
        }
        case 13: {
            // A set taken apart in the main depot, its parts going to the raw-material depot.
            client = raw;
            // One unit of a stocked main-depot good is taken apart. It yields up to two other
            // goods; a drawn good equal to the product is dropped.
            const QList<DemoLine> product = issueLines(main, 1, 1, false);
            if (product.isEmpty())
                break;
            lines << DemoLine(product.first().good, 1, round2(costPrice(product.first().good, depot)), 1);
            for (int g : anyGoods(2))
                if (g != product.first().good)
                    lines << DemoLine(g, double(1 + m_rng.bounded(3)), round2(costPrice(g, depot)));
            break;
        }
        default:
            break;
        }
        // Kinds whose lines came out empty, such as an issue from a depot with no stock, write
        // nothing.
        if (!document(kind, day, depot, client, lines))
            return false;
    }
    return true;
}

// Inserts the master data in the order the documents need: goods, opening stock and employees come
// first, because DemoDocuments reads them back.
bool seed(Connection& c, QString* error)
{
    // Each pair is a name and its t_code list type.
    const char* codes[][2] = {
        {"门市仓", "depot"},
        {"原料仓", "depot"},
        {"台", "goodunit"},
        {"包", "goodunit"},
        {"瓶", "goodunit"},
        {"米", "goodunit"},
        {"销售部", "department"},
        {"采购部", "department"},
        {"生产车间", "department"},
        {"仓储部", "department"},
        {"经理", "empduty"},
        {"业务员", "empduty"},
        {"仓管员", "empduty"},
        {"批发客户", "clttype"},
        {"零售客户", "clttype"},
        {"原料供应商", "suptype"},
        {"成品供应商", "suptype"},
        {"※", "abSheet1"},
        {"Φ", "abSheet1"},
        {"×", "abSheet1"},
    };
    for (const auto& code : codes)
        if (!run(c, QStringLiteral("insert into t_code (F_Name, F_type) values (:n, :t)"),
                {{QStringLiteral("n"), u8(code[0])}, {QStringLiteral("t"), u8(code[1])}}, error))
            return false;

    struct Node
    {
        const char* code;
        const char* name;
        const char* path;
    };
    // Each path starts with two backslashes and joins nested names with one backslash; the goods
    // below use these paths as F_Type.
    const Node tree[] = {
        {"001", "食品饮料", "\\\\食品饮料"},
        {"001001", "饮料", "\\\\食品饮料\\饮料"},
        {"001002", "休闲食品", "\\\\食品饮料\\休闲食品"},
        {"002", "五金工具", "\\\\五金工具"},
        {"002001", "手动工具", "\\\\五金工具\\手动工具"},
        {"002002", "紧固件", "\\\\五金工具\\紧固件"},
        {"003", "办公用品", "\\\\办公用品"},
        {"003001", "纸张本册", "\\\\办公用品\\纸张本册"},
        {"003002", "书写工具", "\\\\办公用品\\书写工具"},
        {"004", "电子电器", "\\\\电子电器"},
    };
    for (const Node& n : tree)
        if (!run(c,
                QStringLiteral("insert into t_treecode (F_code, F_name, F_likecode, F_flag) values (:c, :n, :p, "
                               "'goodtype')"),
                {{QStringLiteral("c"), u8(n.code)}, {QStringLiteral("n"), u8(n.name)},
                    {QStringLiteral("p"), u8(n.path)}},
                error))
            return false;

    struct Good
    {
        const char* name;
        const char* type;
        const char* spec;
        const char* unit;
        double cost;
        double sale;
        const char* place;
        double stock1; // 总仓库
        double stock2; // 门市仓
    };
    const Good goods[] = {
        {"矿泉水", "\\\\食品饮料\\饮料", "550ml×24", "箱", 24, 32, "浙江杭州", 120, 30},
        {"绿茶饮料", "\\\\食品饮料\\饮料", "500ml×15", "箱", 36, 48, "福建厦门", 80, 20},
        {"橙汁", "\\\\食品饮料\\饮料", "1L×12", "箱", 66, 88, "广东广州", 40, 10},
        {"纯牛奶", "\\\\食品饮料\\饮料", "250ml×24", "箱", 52, 68, "内蒙古呼和浩特", 60, 15},
        {"咖啡饮料", "\\\\食品饮料\\饮料", "280ml×15", "箱", 58, 75, "上海", 30, 8},
        {"苏打饼干", "\\\\食品饮料\\休闲食品", "400g", "包", 8.5, 12.8, "广东东莞", 200, 50},
        {"原味薯片", "\\\\食品饮料\\休闲食品", "104g", "包", 5.2, 7.5, "上海", 150, 60},
        {"牛肉干", "\\\\食品饮料\\休闲食品", "250g", "包", 28, 39.9, "内蒙古锡林郭勒", 50, 20},
        {"坚果礼盒", "\\\\食品饮料\\休闲食品", "1.2kg", "盒", 85, 128, "安徽合肥", 25, 5},
        {"巧克力", "\\\\食品饮料\\休闲食品", "200g", "盒", 18, 26, "北京", 70, 25},
        {"活动扳手", "\\\\五金工具\\手动工具", "10寸", "把", 16, 25, "浙江永康", 60, 10},
        {"十字螺丝刀", "\\\\五金工具\\手动工具", "PH2×150mm", "把", 4.5, 8, "浙江永康", 100, 30},
        {"钢丝钳", "\\\\五金工具\\手动工具", "8寸", "把", 12, 19.5, "江苏常州", 45, 12},
        {"羊角锤", "\\\\五金工具\\手动工具", "0.5kg", "把", 15, 23, "河北保定", 30, 6},
        {"卷尺", "\\\\五金工具\\手动工具", "5m", "个", 6.8, 12, "浙江宁波", 80, 20},
        {"内六角螺栓", "\\\\五金工具\\紧固件", "M8×30", "包", 9.6, 15, "河北邯郸", 300, 0},
        {"膨胀螺丝", "\\\\五金工具\\紧固件", "M10×80", "包", 12, 18, "河北邯郸", 200, 0},
        {"平垫圈", "\\\\五金工具\\紧固件", "M8", "包", 3.5, 6, "浙江温州", 500, 0},
        {"自攻螺钉", "\\\\五金工具\\紧固件", "ST4.2×25", "包", 5.5, 9, "浙江温州", 400, 0},
        {"A4复印纸", "\\\\办公用品\\纸张本册", "70g 500张", "包", 19, 26, "山东日照", 150, 40},
        {"笔记本", "\\\\办公用品\\纸张本册", "B5 60页", "本", 2.8, 5, "浙江温州", 300, 100},
        {"便利贴", "\\\\办公用品\\纸张本册", "76×76mm", "本", 1.6, 3.5, "广东深圳", 400, 80},
        {"中性笔", "\\\\办公用品\\书写工具", "0.5mm 黑", "支", 0.9, 2, "上海", 1000, 300},
        {"签字笔", "\\\\办公用品\\书写工具", "0.7mm 蓝", "支", 1.5, 3, "上海", 600, 150},
        {"白板笔", "\\\\办公用品\\书写工具", "可擦 黑", "支", 2.2, 4, "浙江宁波", 200, 60},
        {"荧光笔", "\\\\办公用品\\书写工具", "6色套装", "套", 7.5, 12, "浙江宁波", 100, 30},
        {"LED台灯", "\\\\电子电器", "护眼 12W", "台", 65, 99, "广东中山", 40, 10},
        {"电热水壶", "\\\\电子电器", "1.7L", "台", 58, 89, "广东佛山", 30, 8},
        {"插线板", "\\\\电子电器", "6位 3米", "个", 26, 39, "浙江温州", 90, 25},
        {"无线鼠标", "\\\\电子电器", "2.4G", "个", 35, 59, "广东深圳", 60, 20},
    };
    int n = 0;
    for (const Good& g : goods) {
        ++n;
        // Codes run from HP0001 upward. A barcode is 69 followed by 1000000000 + n × 7919 padded
        // to 11 digits, so n = 1 gives 6901000007919.
        const QString code = QStringLiteral("HP%1").arg(n, 4, 10, QLatin1Char('0'));
        const QString barcode = QStringLiteral("69%1").arg(1000000000LL + n * 7919LL, 11, 10, QLatin1Char('0'));
        // The opening quantity is the sum of both depots. The upper and lower limits are three
        // times and one fifth of it, so 120 + 30 = 150 gives 450 and 30.
        const double beg = g.stock1 + g.stock2;
        if (!run(c,
                QStringLiteral("insert into t_goods (F_Code, F_Name, F_Type, F_Spec, F_Unit, F_Barcode, F_EnterPrice, "
                               "F_SalePrice, F_BegAmount, F_DeptUp, F_DeptDown, F_Depot, F_Mem, F_Flag, F_address, "
                               "F_RQ1, F_RQ2, F_RQ3) values (:code, :name, :type, :spec, :unit, :bar, :cost, :sale, "
                               ":beg, :up, :down, :depot, '', 0, :place, :empty, :empty, :empty)"),
                {{QStringLiteral("code"), code}, {QStringLiteral("name"), u8(g.name)},
                    {QStringLiteral("type"), u8(g.type)}, {QStringLiteral("spec"), u8(g.spec)},
                    {QStringLiteral("unit"), u8(g.unit)}, {QStringLiteral("bar"), barcode},
                    {QStringLiteral("cost"), g.cost}, {QStringLiteral("sale"), g.sale}, {QStringLiteral("beg"), beg},
                    {QStringLiteral("up"), beg * 3}, {QStringLiteral("down"), beg / 5},
                    {QStringLiteral("depot"), u8("总仓库")}, {QStringLiteral("place"), u8(g.place)},
                    {QStringLiteral("empty"), Dates::sqlDate(Dates::emptyDate())}},
                error))
            return false;
        const QPair<const char*, double> stocks[] = {{"总仓库", g.stock1}, {"门市仓", g.stock2}};
        for (const auto& s : stocks) {
            // A depot with no opening stock gets no t_begDept row.
            if (s.second <= 0)
                continue;
            if (!run(c,
                    QStringLiteral("insert into t_begDept (F_Depot, F_GoodCode, F_Amount, F_Price, F_totalPrice) "
                                   "values (:d, :g, :a, :p, :t)"),
                    {{QStringLiteral("d"), u8(s.first)}, {QStringLiteral("g"), code}, {QStringLiteral("a"), s.second},
                        {QStringLiteral("p"), g.cost}, {QStringLiteral("t"), s.second * g.cost}},
                    error))
                return false;
        }
    }
    // Adds the units the goods use that the first code list lacks.
    const char* units[] = {"盒", "把", "本", "支"};
    for (const char* u : units)
        if (!run(c, QStringLiteral("insert into t_code (F_Name, F_type) values (:n, 'goodunit')"),
                {{QStringLiteral("n"), u8(u)}}, error))
            return false;

    struct Partner
    {
        const char* code;
        const char* name;
        const char* type;
        const char* man;
        const char* phone;
        const char* address;
        int oper;
    };
    const Partner partners[] = {
        {"KH001", "华联超市", "批发客户", "王建国", "0571-88001234", "杭州市西湖区文三路88号", 1},
        {"KH002", "家乐福便利店", "零售客户", "李晓梅", "021-62345678", "上海市长宁区天山路120号", 1},
        {"KH003", "金鑫五金商行", "批发客户", "赵志强", "0579-87123456", "永康市五金城A区18号", 1},
        {"KH004", "晨光文具店", "零售客户", "陈静", "0574-87654321", "宁波市海曙区中山西路56号", 1},
        {"KH005", "恒达建材公司", "批发客户", "刘洋", "0311-86012345", "石家庄市裕华区槐安路200号", 1},
        {"GYS001", "杭州清泉饮品有限公司", "成品供应商", "周敏", "0571-86543210", "杭州市余杭区良渚工业园", 0},
        {"GYS002", "永康精工工具厂", "成品供应商", "吴刚", "0579-87345678", "永康市经济开发区", 0},
        {"GYS003", "温州东海标准件厂", "原料供应商", "郑海", "0577-88234567", "温州市瓯海区娄桥工业区", 0},
        {"GYS004", "日照晨鸣纸业", "原料供应商", "孙丽", "0633-8212345", "日照市东港区海滨五路", 0},
    };
    // F_operFlag is 1 for the customers in this list and 0 for the suppliers.
    for (const Partner& p : partners)
        if (!run(c,
                QStringLiteral(
                    "insert into t_client (F_Code, F_Name, F_type, F_LinkMan, F_Phone, F_Address, "
                    "F_BegPrice, F_UseFlag, F_operFlag, F_Mem) values (:c, :n, :t, :m, :p, :a, 0, 0, :o, '')"),
                {{QStringLiteral("c"), u8(p.code)}, {QStringLiteral("n"), u8(p.name)},
                    {QStringLiteral("t"), u8(p.type)}, {QStringLiteral("m"), u8(p.man)},
                    {QStringLiteral("p"), u8(p.phone)}, {QStringLiteral("a"), u8(p.address)},
                    {QStringLiteral("o"), p.oper}},
                error))
            return false;

    struct Emp
    {
        const char* code;
        const char* name;
        const char* sex;
        const char* duty;
        const char* dept;
    };
    const Emp emps[] = {
        {"YG001", "张伟", "男", "经理", "销售部"},
        {"YG002", "王芳", "女", "业务员", "销售部"},
        {"YG003", "李强", "男", "业务员", "采购部"},
        {"YG004", "刘娜", "女", "仓管员", "仓储部"},
        {"YG005", "陈磊", "男", "仓管员", "生产车间"},
    };
    // Both the start date and the birthday are set to today.
    for (const Emp& e : emps)
        if (!run(c,
                QStringLiteral("insert into t_employee (F_Code, F_Name, F_Sex, F_duty, F_dept, F_phone, F_Mem, "
                               "F_Flag, F_begDate, F_birthday) values (:c, :n, :s, :d, :dp, '', '', 0, :b, :b)"),
                {{QStringLiteral("c"), u8(e.code)}, {QStringLiteral("n"), u8(e.name)}, {QStringLiteral("s"), u8(e.sex)},
                    {QStringLiteral("d"), u8(e.duty)}, {QStringLiteral("dp"), u8(e.dept)},
                    {QStringLiteral("b"), Dates::sqlDate(Clock::today())}},
                error))
            return false;
    // Has no where clause, so it sets the company details on every SysInfo row.
    if (!run(c, QStringLiteral("update SysInfo set F_Code = :n, F_Name = :a, F_Manager = :m, F_Phone = :p"),
            {{QStringLiteral("n"), u8("杭州示范商贸有限公司")}, {QStringLiteral("a"), u8("杭州市滨江区江南大道1088号")},
                {QStringLiteral("m"), u8("张伟")}, {QStringLiteral("p"), u8("0571-88886666")}},
            error))
        return false;
    // Runs last, since the documents read back the goods, opening stock and employees written
    // above.
    return DemoDocuments(c, error).write();
}
} // namespace DemoBusiness
