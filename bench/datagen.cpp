/*
 * Fills a newly created database with a synthetic business for the benchmarks: code lists, a
 * category tree, partners, employees, goods, opening stock and a stream of documents with their
 * lines. A seeded QRandomGenerator drives every choice, so the same Size yields the same data. All
 * rows go through BatchWriter, which groups them into multi-row inserts, inside one transaction.
 * Popularity decides how often each good and depot is drawn, either evenly or on a long tail for
 * the realistic profile. While writing, in-memory stock per good and depot keeps issues within
 * stock and values them at a running average cost. The stock-balance triggers are held during the
 * run, and the balance is rebuilt in one pass before the commit.
 */
#include "datagen.h"

#include "app/text.h"
#include "data/connection.h"
#include "data/dates.h"
#include "data/transaction.h"
#include "stock/stockbalance.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Multi-row inserts with positional values: one prepared statement per chunk size.
class BatchWriter
{
public:
    // Keeps a reference to the connection, so the connection must outlive the writer. chunk is the
    // number of rows each full insert carries.
    BatchWriter(Connection& c, const QString& table, const QStringList& columns, int chunk)
        : m_c(c)
        , m_table(table)
        , m_columns(columns)
        , m_chunk(chunk)
    { }
    // Queues a row and writes the queue once it holds chunk rows. With chunk 500, the 500th add
    // runs the insert. It returns false only when that flush fails.
    bool add(const QVariantList& row)
    {
        m_rows.append(row);
        return int(m_rows.size()) < m_chunk || flush();
    }
    bool flush()
    {
        // An empty queue is a success, so a final flush after an exact multiple of chunk rows, or
        // on an unused writer, does nothing.
        if (m_rows.isEmpty())
            return true;
        const int n = int(m_rows.size());
        // Full batches reuse one statement that is prepared once. The last partial batch gets its
        // own statement, prepared for its size. Example: chunk 500 and 1234 rows give two inserts
        // through m_full, then a final flush that prepares a 234-row m_tail.
        QSqlQuery* q = n == m_chunk ? &m_full : &m_tail;
        if (n != m_chunk || !m_fullPrepared) {
            // One placeholder group per row. With two columns and three rows the statement ends in
            // "values (?,?),(?,?),(?,?)".
            const QString one = QLatin1Char('(')
                + QStringList(m_columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
            QStringList all;
            for (int i = 0; i < n; ++i)
                all << one;
            *q = QSqlQuery(m_c.db());
            if (!q->prepare(QStringLiteral("insert into ") + m_table + QLatin1Char('(')
                    + m_columns.join(QLatin1Char(',')) + QStringLiteral(") values ") + all.join(QLatin1Char(',')))) {
                m_error = q->lastError().text();
                return false;
            }
            // Only the full-size statement is marked as prepared. The tail size can differ from
            // one flush to the next, so the tail is prepared again each time.
            if (n == m_chunk)
                m_fullPrepared = true;
        }
        // Values are bound row by row and column by column, matching the placeholder order. Each
        // row must therefore carry exactly as many values as there are columns.
        for (const QVariantList& r : m_rows)
            for (const QVariant& v : r)
                q->addBindValue(v);
        if (!q->exec()) {
            m_error = q->lastError().text();
            return false;
        }
        // The queue is cleared only after a successful exec. A failed batch stays queued.
        m_rows.clear();
        return true;
    }
    QString errorString() const { return m_error; }

private:
    Connection& m_c;
    QString m_table;
    QStringList m_columns;
    int m_chunk;
    QList<QVariantList> m_rows;
    QSqlQuery m_full, m_tail;
    bool m_fullPrepared = false;
    QString m_error;
};

// What later document lines repeat for a good (code, name, type path, spec, unit, address), plus
// the prices that purchase and sale lines are priced from.
struct GoodInfo
{
    QString code, name, type, spec, unit, address;
    double enterPrice, salePrice;
};

// kSubs[t] holds the five subcategories of kTops[t]. A leaf index l therefore maps to kSubs[l /
// 5][l % 5], in the same order that leafPaths is filled.
const char* const kTops[]
    = {"食品饮料", "五金工具", "办公用品", "电子电器", "日用百货", "纺织服装", "建材装饰", "化工原料"};
const char* const kSubs[][5] = {{"饮料", "休闲食品", "粮油调味", "酒水", "乳制品"},
    {"手动工具", "紧固件", "电动工具", "量具", "五金配件"},
    {"纸张本册", "书写工具", "文件管理", "桌面用品", "财务用品"},
    {"小家电", "电脑配件", "照明灯具", "电线电缆", "开关插座"},
    {"清洁用品", "厨房用具", "收纳整理", "个人护理", "一次性用品"}, {"工作服", "劳保手套", "床上用品", "毛巾", "鞋帽"},
    {"涂料", "瓷砖", "管材管件", "五金门窗", "卫浴洁具"}, {"溶剂", "胶粘剂", "润滑油", "塑料粒子", "助剂"}};
const char* const kAdjectives[] = {"优质", "加厚", "精装", "经济型", "耐用", "高级", "标准", "特制", "环保", "进口",
    "国产", "新款", "强力", "轻便", "多功能", "迷你", "大号", "家用", "工业", "专业"};
const char* const kNouns[] = {"套装", "组件", "礼盒", "散装", "桶装", "袋装", "盒装", "卷", "把", "件"};
const char* const kPlaces[] = {"浙江杭州", "浙江义乌", "广东深圳", "广东佛山", "江苏苏州", "上海", "山东青岛",
    "河北保定", "福建厦门", "安徽合肥", "四川成都", "湖北武汉", "天津", "北京"};
const char* const kUnits[] = {"个", "件", "箱", "包", "把", "台", "套", "瓶", "米", "卷", "支", "盒"};
const char* const kCities[] = {"杭州", "宁波", "温州", "苏州", "无锡", "南京", "上海", "广州", "深圳", "东莞", "佛山",
    "厦门", "福州", "合肥", "武汉", "长沙", "成都", "重庆", "西安", "郑州", "济南", "青岛", "天津", "北京", "沈阳",
    "大连", "昆明", "南宁", "南昌", "太原"};
const char* const kFirms[] = {"华兴", "永安", "宏达", "鑫源", "恒泰", "金诚", "瑞丰", "盛世", "天成", "新华", "东方",
    "信达", "顺发", "万隆", "长江", "海通", "百川", "中联", "佳美", "利民"};
const char* const kTrades[] = {"贸易", "商贸", "实业", "五金", "电器", "百货", "建材", "科技", "食品", "化工"};
const char* const kSuffix[] = {"有限公司", "商行", "经营部", "股份有限公司", "批发部"};
const char* const kSurnames[]
    = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛"};
const char* const kRegions[] = {"总仓", "华东", "华南", "华北", "西南", "东北", "华中", "西北"};
const char* const kDepts[] = {"销售部", "采购部", "生产一车间", "生产二车间", "仓储部", "行政部", "维修部", "研发部"};

// A uniform choice from any of the fixed lists above. The array length N is deduced from the array
// itself.
template <typename T, size_t N> const char* pick(QRandomGenerator& r, const T (&a)[N])
{
    return a[r.bounded(int(N))];
}

// Draws 0..n-1 with weights 1/(rank+1+offset)^s over a shuffled ranking (or
// evenly when s is 0): a long tail whose head is spread over the codes. The
// offset flattens the very top, so that no single code takes a tenth of all.
class Popularity
{
public:
    // m_order starts as the identity. When s is not positive it returns at once: the codes stay
    // unshuffled, no random numbers are used, and draw() is uniform. Otherwise a Fisher–Yates
    // shuffle assigns codes to ranks, and m_cdf holds the normalised cumulative weights. Example:
    // n 3, s 1, offset 0 gives weights 1, 1/2 and 1/3 with a sum of 11/6, so m_cdf is about 0.545,
    // 0.818 and 1.
    Popularity(int n, double s, QRandomGenerator& rng, double offset = 0)
    {
        m_order.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            m_order[size_t(i)] = i;
        if (s <= 0)
            return;
        for (int i = n - 1; i > 0; --i)
            std::swap(m_order[size_t(i)], m_order[size_t(rng.bounded(i + 1))]);
        m_cdf.resize(size_t(n));
        double sum = 0;
        for (int i = 0; i < n; ++i)
            m_cdf[size_t(i)] = sum += 1.0 / std::pow(i + 1.0 + offset, s);
        for (double& v : m_cdf)
            v /= sum;
    }
    // Without weights, it picks a uniform index. Otherwise lower_bound finds the first rank whose
    // cumulative share reaches a uniform double. Example: with the m_cdf above, 0.7 gives rank 1,
    // which returns m_order[1]. The qMin keeps the index in range in case rounding leaves the last
    // entry below the drawn value.
    int draw(QRandomGenerator& rng) const
    {
        if (m_cdf.empty())
            return m_order[size_t(rng.bounded(int(m_order.size())))];
        const auto it = std::lower_bound(m_cdf.begin(), m_cdf.end(), rng.generateDouble());
        return m_order[size_t(qMin<qint64>(it - m_cdf.begin(), qint64(m_order.size()) - 1))];
    }
    // The share of draws the first n ranks take.
    double headShare(int n) const
    {
        if (m_cdf.empty())
            return double(n) / double(m_order.size());
        return m_cdf[size_t(qBound(0, n, int(m_cdf.size())) - 1)];
    }

private:
    std::vector<int> m_order;
    std::vector<double> m_cdf;
};
} // namespace

// Example: 100000 goods, 20 depots, 1000000 lines and the uniform profile give
// "kbench_100000_20_1000000". Any other profile adds "_" and its name, so each size and profile
// gets its own database.
QString DataGenerator::Size::databaseName() const
{
    QString name = QStringLiteral("kbench_%1_%2_%3").arg(goods).arg(depots).arg(lines);
    if (profile != QLatin1String("uniform"))
        name += QLatin1Char('_') + profile;
    return name;
}

bool DataGenerator::generate(Connection& c, const Size& size)
{
    // The seed fixes the whole sequence of draws. Changing the order or number of rng calls below
    // changes the generated data for every later table.
    QRandomGenerator rng(size.seed);
    // Only "uniform" and the profiles that realistic() accepts get through. Anything else fails
    // before any row is written.
    if (size.profile != QLatin1String("uniform") && !size.realistic()) {
        m_error = QStringLiteral("unknown profile: %1").arg(size.profile);
        return false;
    }
    auto uni = [&](double lo, double hi) { return lo + (hi - lo) * rng.generateDouble(); };
    auto round2 = [](double v) { return std::round(v * 100.0) / 100.0; };
    QElapsedTimer timer;
    timer.start();
    // All inserts, the trigger changes and the balance rebuild sit in this one transaction. It is
    // committed only at the very end.
    Transaction tx(c);
    auto failWith = [&](const QString& e) {
        m_error = e;
        return false;
    };
    // The balance is filled once at the end, not by its triggers row by row.
    const QStringList balanced {QStringLiteral("DepotM"), QStringLiteral("DepotD"), QStringLiteral("t_begDept"),
        QStringLiteral("t_goods")};
    // PostgreSQL switches off the user triggers of the four tables that feed the balance. SQLite
    // uses StockBalance::holdTriggers. Both are undone after the documents are written.
    if (c.isPostgres()) {
        for (const QString& t : balanced)
            if (!c.exec(QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER USER").arg(t)))
                return failWith(c.errorString());
    } else if (!StockBalance::holdTriggers(c, &m_error)) {
        return false;
    }

    // Code lists: depots, departments, units.
    QStringList depots;
    // The first depot has a fixed name. The others take a region from kRegions plus a number: i 9
    // gives kRegions[1] with number 2.
    for (int i = 0; i < size.depots; ++i)
        depots << (i == 0 ? u8("总仓库") : u8(kRegions[i % 8]) + QString::number(i / 8 + 1) + u8("号仓"));
    QStringList departments;
    for (const char* d : kDepts)
        departments << u8(d);
    {
        // Depots, departments and units share t_code and are told apart by F_type. Only the final
        // flush result is checked here.
        BatchWriter w(c, QStringLiteral("t_code"), {QStringLiteral("F_Name"), QStringLiteral("F_type")}, 200);
        for (const QString& d : depots)
            w.add({d, QStringLiteral("depot")});
        for (const QString& d : departments)
            w.add({d, QStringLiteral("department")});
        for (const char* u : kUnits)
            w.add({u8(u), QStringLiteral("goodunit")});
        if (!w.flush())
            return failWith(w.errorString());
    }
    // Category tree: eight top nodes with five children each.
    QStringList leafPaths;
    {
        // Top codes are three digits ("001") and children append three more ("001001"). F_likecode
        // starts with two backslashes and the top name; each child adds a backslash and its own
        // name.
        BatchWriter w(c, QStringLiteral("t_treecode"),
            {QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_likecode"),
                QStringLiteral("F_flag")},
            100);
        for (int t = 0; t < 8; ++t) {
            const QString top = QStringLiteral("%1").arg(t + 1, 3, 10, QLatin1Char('0'));
            const QString topPath = QStringLiteral("\\\\") + u8(kTops[t]);
            w.add({top, u8(kTops[t]), topPath, QStringLiteral("goodtype")});
            for (int s = 0; s < 5; ++s) {
                const QString path = topPath + QLatin1Char('\\') + u8(kSubs[t][s]);
                leafPaths << path;
                w.add({top + QStringLiteral("%1").arg(s + 1, 3, 10, QLatin1Char('0')), u8(kSubs[t][s]), path,
                    QStringLiteral("goodtype")});
            }
        }
        if (!w.flush())
            return failWith(w.errorString());
    }
    // Partners and employees.
    QStringList clients, suppliers, employees;
    {
        BatchWriter w(c, QStringLiteral("t_client"),
            {QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_LinkMan"), QStringLiteral("F_Phone"),
                QStringLiteral("F_Address"), QStringLiteral("F_operFlag"), QStringLiteral("F_UseFlag")},
            200);
        // A name already in use gets a random number up to 999 appended. The loop repeats until
        // the name is unused, so partner names are unique.
        QSet<QString> used;
        // Partner counts grow with the goods but have floors. 100000 goods give 2000 clients and
        // 500 suppliers; 1000 goods give 50 and 20.
        const int nClients = qMax(50, size.goods / 50), nSuppliers = qMax(20, size.goods / 200);
        for (int i = 0; i < nClients + nSuppliers; ++i) {
            QString name;
            do {
                name = u8(pick(rng, kCities)) + u8(pick(rng, kFirms)) + u8(pick(rng, kTrades)) + u8(pick(rng, kSuffix));
                if (used.contains(name))
                    name += QString::number(rng.bounded(1000));
            } while (used.contains(name));
            used.insert(name);
            // The first nClients rows are clients coded K00001 onward. Suppliers are coded G and
            // continue the same counter, so with 2000 clients the first supplier is G02001.
            // F_operFlag is 1 for clients and 0 for suppliers.
            const bool client = i < nClients;
            (client ? clients : suppliers) << name;
            w.add({QStringLiteral("%1%2")
                       .arg(client ? QStringLiteral("K") : QStringLiteral("G"))
                       .arg(i + 1, 5, 10, QLatin1Char('0')),
                name, u8(pick(rng, kSurnames)) + u8(pick(rng, kGiven)),
                QStringLiteral("0571-%1").arg(rng.bounded(10000000, 99999999)), u8(pick(rng, kCities)), client ? 1 : 0,
                0});
        }
        if (!w.flush())
            return failWith(w.errorString());
        BatchWriter e(c, QStringLiteral("t_employee"),
            {QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_dept"), QStringLiteral("F_Flag")},
            100);
        // Thirty employees, with departments assigned in turn by index.
        for (int i = 0; i < 30; ++i) {
            const QString name = u8(pick(rng, kSurnames)) + u8(pick(rng, kGiven)) + u8(pick(rng, kGiven));
            employees << name;
            e.add({QStringLiteral("E%1").arg(i + 1, 3, 10, QLatin1Char('0')), name, departments[i % departments.size()],
                0});
        }
        if (!e.flush())
            return failWith(e.errorString());
    }
    // Goods.
    std::vector<GoodInfo> goods(size.goods);
    {
        BatchWriter w(c, QStringLiteral("t_goods"),
            {QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_Type"), QStringLiteral("F_Spec"),
                QStringLiteral("F_Unit"), QStringLiteral("F_Barcode"), QStringLiteral("F_EnterPrice"),
                QStringLiteral("F_SalePrice"), QStringLiteral("F_DeptUp"), QStringLiteral("F_DeptDown"),
                QStringLiteral("F_Flag"), QStringLiteral("F_address")},
            500);
        for (int i = 0; i < size.goods; ++i) {
            GoodInfo& g = goods[i];
            // The leaf index picks both the type path and the subcategory word in the name. Both
            // rely on leafPaths being filled in kTops/kSubs order.
            const int leaf = rng.bounded(int(leafPaths.size()));
            g.code = QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0'));
            g.name = u8(pick(rng, kAdjectives)) + u8(kSubs[leaf / 5][leaf % 5]) + u8(pick(rng, kNouns))
                + QString::number(rng.bounded(1, 100));
            g.type = leafPaths[leaf];
            g.spec = QStringLiteral("%1×%2").arg(rng.bounded(1, 50) * 10).arg(rng.bounded(1, 24));
            g.unit = u8(pick(rng, kUnits));
            g.address = u8(pick(rng, kPlaces));
            // exp of a uniform value between 0 and 6.5 spreads enter prices log-uniformly, from 1
            // up to about 665. Sale prices are 15% to 60% higher, and both are rounded to cents.
            g.enterPrice = round2(std::exp(uni(0.0, 6.5)));
            g.salePrice = round2(g.enterPrice * uni(1.15, 1.6));
            const int r = rng.bounded(1000);
            // About 1% of goods get flag 1, 0.5% get a typed null, and the rest get 0.
            const QVariant flag = r < 10 ? QVariant(1) : (r < 15 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(0));
            // The barcode is "69" plus i·7919 modulo 10^11, padded to 11 digits. For i 1 that
            // gives "6900000007919".
            if (!w.add({g.code, g.name, g.type, g.spec, g.unit,
                    QStringLiteral("69%1").arg(qint64(i) * 7919 % 100000000000LL, 11, 10, QLatin1Char('0')),
                    g.enterPrice, g.salePrice, 500, 10, flag, g.address}))
                return failWith(w.errorString());
        }
        if (!w.flush())
            return failWith(w.errorString());
    }

    // Who is drawn how often. Realistic: goods on a long tail, depots on a steep one.
    const bool realistic = size.realistic();
    // Realistic: goods on exponent 1.2 with offset 30, and depots on a steeper 1.6. Otherwise both
    // are uniform. Each constructor shuffles with rng only when weighted.
    const Popularity goodsDraw(size.goods, realistic ? 1.2 : 0.0, rng, 30);
    const Popularity depotsDraw(size.depots, realistic ? 1.6 : 0.0, rng);
    auto anyGood = [&] { return goodsDraw.draw(rng); };
    auto anyDepot = [&] { return depotsDraw.draw(rng); };

    // Running state: stock per good and depot, and global quantity and cost per good.
    const int nd = size.depots;
    // Stock per good and depot is stored flat at index g·nd + d. 100000 goods and 20 depots give 2
    // million floats.
    std::vector<float> stock(size_t(size.goods) * nd, 0.0f);
    std::vector<double> gq(size.goods, 0.0), gc(size.goods, 0.0);
    // A good is appended each time its stock in a depot turns positive, so a good can appear more
    // than once. Entries stay after the stock is used up, which is why pickStocked checks the
    // stock again.
    std::vector<std::vector<int>> stocked(nd); // goods that once had stock in a depot
    // The running average of global cost over global quantity when both are positive. Otherwise
    // the good's enter price.
    auto avgCost = [&](int g) { return gq[g] > 0.0 && gc[g] > 0.0 ? gc[g] / gq[g] : goods[g].enterPrice; };
    // Outgoing moves pass a negative quantity and cost. The depot cell and the global totals
    // change together.
    auto move = [&](int g, int d, double q, double cost) {
        float& s = stock[size_t(g) * nd + d];
        if (s <= 0.0f && q > 0)
            stocked[d].push_back(g);
        s += float(q);
        gq[g] += q;
        gc[g] += cost;
    };
    {
        BatchWriter w(c, QStringLiteral("t_begDept"),
            {QStringLiteral("F_Depot"), QStringLiteral("F_GoodCode"), QStringLiteral("F_Amount"),
                QStringLiteral("F_Price"), QStringLiteral("F_totalPrice")},
            500);
        // About 40% of goods get opening stock in one or two drawn depots. If the same depot is
        // drawn twice, that depot gets two rows. Quantities are 10 to 199 at the enter price.
        for (int g = 0; g < size.goods; ++g) {
            if (rng.bounded(100) >= 40)
                continue;
            const int n = 1 + rng.bounded(2);
            for (int k = 0; k < n; ++k) {
                const int d = anyDepot();
                const double a = rng.bounded(10, 200);
                const double total = round2(a * goods[g].enterPrice);
                move(g, d, a, total);
                if (!w.add({depots[d], goods[g].code, a, goods[g].enterPrice, total}))
                    return failWith(w.errorString());
            }
        }
        if (!w.flush())
            return failWith(w.errorString());
    }

    // Documents.
    struct KindWeight
    {
        int kind;
        int weight;
        const char* prefix;
        int operFlag;
    };
    // Each kind has a kind code, a weight, a code prefix and the sign of its stock effect. The
    // weights add up to 1000, so they are shares per thousand: 400 for XSD and 220 for CGD.
    const KindWeight kinds[] = {{1, 220, "CGD", 1}, {-1, 20, "CTD", -1}, {2, 30, "XTD", 1}, {-2, 400, "XSD", -1},
        {3, 50, "SCD", 1}, {4, 10, "LTD", 1}, {-3, 90, "LCD", -1}, {5, 30, "JHD", 1}, {-5, 30, "CRD", -1},
        {10, 60, "DBD", 1}, {11, 30, "PDD", 1}, {12, 15, "ZZD", -1}, {13, 15, "CXD", 1}};
    int totalWeight = 0;
    for (const KindWeight& k : kinds)
        totalWeight += k.weight;
    BatchWriter hw(c, QStringLiteral("DepotM"),
        {QStringLiteral("F_Code"), QStringLiteral("F_Depot"), QStringLiteral("F_Client"), QStringLiteral("F_MakeDate"),
            QStringLiteral("F_Maker"), QStringLiteral("F_Date"), QStringLiteral("F_Auditer"),
            QStringLiteral("F_EmpName"), QStringLiteral("F_TotalPrice"), QStringLiteral("F_CheckFlag"),
            QStringLiteral("F_OldCode"), QStringLiteral("F_Flag"), QStringLiteral("F_OperFlag"),
            QStringLiteral("F_Mem"), QStringLiteral("F_amount")},
        400);
    BatchWriter lw(c, QStringLiteral("DepotD"),
        {QStringLiteral("F_Code"), QStringLiteral("F_GoodCode"), QStringLiteral("F_GoodName"), QStringLiteral("F_Type"),
            QStringLiteral("F_Spec"), QStringLiteral("F_Unit"), QStringLiteral("F_Amount"), QStringLiteral("F_Price"),
            QStringLiteral("F_TotalPrice"), QStringLiteral("F_CBprice"), QStringLiteral("F_Address"),
            QStringLiteral("F_flag"), QStringLiteral("F_curAmount"), QStringLiteral("F_SJamount"),
            QStringLiteral("F_Rate")},
        500);
    const QDate first(2023, 1, 1);
    // Three years of dates for the realistic profile, two otherwise, both starting at first.
    const int days = realistic ? 1096 : 730;
    // An estimate of ten lines per document. It is used only to spread documents over the days,
    // and is at least 1 so the division below stays defined.
    const qint64 approxDocs = qMax<qint64>(1, size.lines / 10);
    QHash<QString, int> seq;
    qint64 lines = 0, docs = 0;
    // Typed nulls keep the column type on the bound value where a line or header has no value.
    const QVariant nullInt(QMetaType(QMetaType::Int)), nullDouble(QMetaType(QMetaType::Double));
    struct PendingLine
    {
        int good;
        double amount, price, total, cost;
        int flag;
        QVariant cur, sj, rate;
    };
    // Returns a good with at least one unit in depot d and puts that stock in have. Realistic mode
    // first tries four popularity draws. Then it tries up to eight entries of stocked[d]. It
    // returns -1 when none qualifies.
    auto pickStocked = [&](int d, double& have) -> int {
        // The popular goods first, when the depot holds them.
        for (int t = 0; realistic && t < 4; ++t) {
            const int g = anyGood();
            have = stock[size_t(g) * nd + d];
            if (have >= 1.0)
                return g;
        }
        const auto& list = stocked[d];
        if (list.empty())
            return -1;
        for (int t = 0; t < 8; ++t) {
            const int g = list[rng.bounded(int(list.size()))];
            have = stock[size_t(g) * nd + d];
            if (have >= 1.0)
                return g;
        }
        return -1;
    };
    // Stops once the target line count is reached. The last document can pass it by part of its
    // own lines.
    while (lines < size.lines) {
        // Weighted choice: each weight is subtracted until w falls inside one. w 250 leaves 30
        // after CGD and 10 after CTD, which selects XTD.
        int w = rng.bounded(totalWeight);
        const KindWeight* k = kinds;
        while (w >= k->weight) {
            w -= k->weight;
            ++k;
        }
        // Realistic: the documents of a day grow with the business, so the day
        // of the n-th document goes as the root of n.
        const double progress = double(docs) / double(approxDocs);
        const QDate day = first.addDays(
            int(qMin<qint64>(days - 1, qint64((realistic ? std::sqrt(qMin(1.0, progress)) : progress) * days))));
        const QString dayText = day.toString(QStringLiteral("yyyyMMdd"));
        const int d = anyDepot();
        // A second depot that differs from d. Realistic mode tries eight popularity draws. The
        // fallback draws from nd - 1 values and skips over d, so d 3 with a draw of 3 becomes 4.
        int d2 = d;
        for (int t = 0; realistic && t < 8 && d2 == d; ++t)
            d2 = anyDepot();
        if (d2 == d) {
            d2 = rng.bounded(nd - 1);
            if (d2 >= d)
                ++d2;
        }
        QString client;
        // Purchase kinds name a supplier, sale kinds and ±5 a client, kinds 3, 4 and -3 a
        // department, and transfers and assembly the second depot. Kind 11 has no counterparty.
        switch (k->kind) {
        case 1:
        case -1:
            client = suppliers[rng.bounded(int(suppliers.size()))];
            break;
        case 2:
        case -2:
        case 5:
        case -5:
            client = clients[rng.bounded(int(clients.size()))];
            break;
        case 3:
        case 4:
        case -3:
            client = departments[rng.bounded(int(departments.size()))];
            break;
        case 10:
        case 12:
        case 13:
            client = depots[d2];
            break;
        default:
            break;
        }
        // Assembly kinds get 2 to 6 component lines; all other kinds get 1 to 19 lines.
        const int want = k->kind == 12 || k->kind == 13 ? 2 + rng.bounded(5) : 1 + rng.bounded(19);
        QList<PendingLine> out;
        // Kind 12 has a negative flag but moves its own stock below, so it is not treated as a
        // plain issue.
        const bool issuing = k->operFlag < 0 && k->kind != 12;
        if (k->kind == 12 || k->kind == 13) {
            // components depot = d2 (client), product depot = d
            const int compDepot = d2;
            double have = 0;
            // Components leave d2 at average cost, never more than is held. One product line with
            // flag 1 then enters d carrying the total component cost, priced at cost / q. If no
            // component is found, the document is dropped.
            if (k->kind == 12) {
                double cost = 0;
                for (int i = 0; i < want; ++i) {
                    const int g = pickStocked(compDepot, have);
                    if (g < 0)
                        break;
                    const double a = qMin(have, double(rng.bounded(1, 10)));
                    const double cb = round2(a * avgCost(g));
                    cost += cb;
                    out.append({g, a, round2(avgCost(g)), round2(a * avgCost(g)), cb, 0, nullDouble, nullDouble, 1.0});
                    move(g, compDepot, -a, -cb);
                }
                if (out.isEmpty())
                    continue;
                const int p = anyGood();
                const double q = rng.bounded(1, 5);
                out.append({p, q, round2(cost / q), round2(cost), round2(cost), 1, nullDouble, nullDouble, nullDouble});
                move(p, d, q, cost);
            } else {
                const int p = pickStocked(d, have);
                if (p < 0)
                    continue;
                const double q = qMin(have, double(rng.bounded(1, 4)));
                const double cost = round2(q * avgCost(p));
                out.append({p, q, round2(avgCost(p)), cost, cost, 1, nullDouble, nullDouble, nullDouble});
                move(p, d, -q, -cost);
                for (int i = 0; i < want; ++i) {
                    const int g = anyGood();
                    const double a = rng.bounded(1, 10);
                    const double cb = round2(cost / want);
                    out.append({g, a, round2(cb / a), cb, cb, 0, nullDouble, nullDouble, 1.0});
                    move(g, compDepot, a, cb);
                }
            }
        } else {
            // Transfers take stock from d2 and place it in d.
            const int from = k->kind == 10 ? d2 : d;
            for (int i = 0; i < want; ++i) {
                double have = 0;
                int g;
                double a;
                // Issues, transfers and stock counts must come from held stock. A count adjusts by
                // -3 to 2 units, but never below zero stock: with 2 held and -3 drawn, a becomes
                // -2.
                if (issuing || k->kind == 10 || k->kind == 11) {
                    g = pickStocked(from, have);
                    if (g < 0)
                        break;
                    a = k->kind == 11 ? double(rng.bounded(-3, 3)) : qMin(have, double(rng.bounded(1, 20)));
                    if (k->kind == 11 && have + a < 0)
                        a = -have;
                } else {
                    // Receipts can take any good: purchases 5 to 99 units, other receipts 1 to 19.
                    g = anyGood();
                    a = rng.bounded(k->kind == 1 ? 5 : 1, k->kind == 1 ? 100 : 20);
                }
                const GoodInfo& gi = goods[g];
                // Purchase prices stay within 8% of the enter price, sale prices within 5% of the
                // sale price, and all other kinds use average cost.
                double price;
                if (k->kind == 1 || k->kind == -1)
                    price = round2(gi.enterPrice * uni(0.92, 1.08));
                else if (k->kind == 2 || k->kind == -2)
                    price = round2(gi.salePrice * uni(0.95, 1.05));
                else
                    price = round2(avgCost(g));
                const double total = round2(a * price);
                // A purchase line is valued at its own total; every other line at the average
                // cost.
                const double cb = k->kind == 1 || k->kind == -1 ? total : round2(a * avgCost(g));
                PendingLine pl {g, a, price, total, cb, 0, nullDouble, nullDouble, nullDouble};
                // A stock-count line records the stock before and after the adjustment.
                if (k->kind == 11) {
                    pl.cur = have;
                    pl.sj = have + a;
                }
                out.append(pl);
                if (k->kind == 10) {
                    move(g, d2, -a, -cb);
                    move(g, d, a, cb);
                } else {
                    // operFlag sets the direction: a sale of 5 units costing 40 subtracts 5 and
                    // 40.
                    move(g, d, k->operFlag * a, k->operFlag * cb);
                }
            }
            // A document with no lines is skipped before it takes a code number or counts as a
            // document.
            if (out.isEmpty())
                continue;
        }
        const QString prefix = QString::fromLatin1(k->prefix);
        // Numbering runs per prefix and day. The seventh XSD on 5 January 2023 is XSD20230105007.
        int& n = seq[prefix + dayText];
        ++n;
        const QString code = prefix + dayText + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        double amount = 0, total = 0;
        for (const PendingLine& l : out) {
            const GoodInfo& gi = goods[l.good];
            // Product lines (flag 1) are left out of the header quantity and total, so an assembly
            // header sums only its components.
            if (l.flag != 1) {
                amount += l.amount;
                total += l.total;
            }
            if (!lw.add({code, gi.code, gi.name, gi.type, gi.spec, gi.unit, l.amount, l.price, l.total, l.cost,
                    gi.address, l.flag == 1 ? QVariant(1) : nullInt, l.cur, l.sj, l.rate}))
                return failWith(lw.errorString());
        }
        lines += out.size();
        ++docs;
        // Documents dated more than 30 days before the end of the period are audited 85% of the
        // time. Recent ones stay unaudited with a null check flag.
        const bool audited = day.daysTo(first.addDays(days)) > 30 && rng.bounded(100) < 85;
        const bool assembly = k->kind == 12 || k->kind == 13;
        const QString maker = employees[rng.bounded(int(employees.size()))];
        // Assembly headers have no employee and a null quantity.
        if (!hw.add({code, depots[d], client, Dates::sqlDate(day), maker, Dates::sqlDate(day),
                audited ? u8("系统管理员") : QString(), assembly ? QVariant() : QVariant(maker), round2(total),
                audited ? QVariant(1) : nullInt, QString(), k->kind, k->operFlag, QString(),
                assembly ? nullDouble : QVariant(amount)}))
            return failWith(hw.errorString());
    }
    // The last partial batches are written before the triggers are restored and the balance is
    // rebuilt from the finished tables.
    if (!lw.flush())
        return failWith(lw.errorString());
    if (!hw.flush())
        return failWith(hw.errorString());
    // PostgreSQL turns the triggers back on, then replaces StockBalance entirely with the result
    // of recomputeSql. SQLite uses StockBalance::releaseAndRebuild.
    if (c.isPostgres()) {
        for (const QString& t : balanced)
            if (!c.exec(QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER USER").arg(t)))
                return failWith(c.errorString());
        if (!c.exec(QStringLiteral("DELETE FROM StockBalance"))
            || !c.exec(QStringLiteral("INSERT INTO StockBalance (%1,%2) ")
                           .arg(StockBalance::keyColumns().join(QLatin1Char(',')),
                               StockBalance::measureColumns().join(QLatin1Char(',')))
                + StockBalance::recomputeSql()))
            return failWith(c.errorString());
    } else if (!StockBalance::releaseAndRebuild(c, &m_error)) {
        return false;
    }
    if (!tx.commit())
        return failWith(tx.errorString());
    // Statistics are refreshed after the commit. On SQLite, the WAL checkpoint also truncates the
    // log file. Neither result is checked.
    c.exec(QStringLiteral("ANALYZE"));
    if (!c.isPostgres())
        c.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    m_summary = QStringLiteral("%1 profile: %2 goods, %3 depots, %4 documents, %5 lines from %6 to %7 in %8 s")
                    .arg(size.profile)
                    .arg(size.goods)
                    .arg(nd)
                    .arg(docs)
                    .arg(lines)
                    .arg(first.toString(Qt::ISODate), first.addDays(days - 1).toString(Qt::ISODate))
                    .arg(timer.elapsed() / 1000.0, 0, 'f', 1);
    // The head share is for at most 3000 goods and at most 3 depots, capped by the sizes actually
    // generated.
    const int head = qMin(3000, size.goods);
    m_summary += QStringLiteral("; the most drawn good gets %1% of the draws, the %2 most drawn %3%, the 3 most "
                                "drawn depots %4%")
                     .arg(goodsDraw.headShare(1) * 100, 0, 'f', 1)
                     .arg(head)
                     .arg(goodsDraw.headShare(head) * 100, 0, 'f', 0)
                     .arg(depotsDraw.headShare(qMin(3, nd)) * 100, 0, 'f', 0);
    return true;
}
