// kelmora-test: pg
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/dates.h"
#include "data/transaction.h"
#include "masterdata/goodsservice.h"
#include "support/balancecheck.h"
#include "support/rawvalues.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace {
// Another workstation: its own connection in its own thread runs `work` in a
// transaction, says so, and commits only after a pause, so that the code under
// test runs while that transaction is still open.
class OtherWorkstation
{
public:
    // The thread starts inside the constructor and captures both `tdb` and `this` by reference.
    // The TestDatabase must therefore outlive this object, and the object must stay where it was
    // built until the thread is joined. `work` is moved into the lambda, so the thread holds its
    // own copy of the callable.
    OtherWorkstation(const TestDatabase& tdb, Transaction::Mode mode, std::function<bool(Connection&)> work)
    {
        m_thread = std::thread([&tdb, mode, work = std::move(work), this] {
            // A second connection from `openAnother()` keeps this transaction apart from
            // `tdb.connection()`, which the code under test uses. A null result means no second
            // connection was opened; it travels on as `ok == false`, so ready() then reports
            // failure.
            std::unique_ptr<Connection> c = tdb.openAnother();
            bool ok = c != nullptr;
            {
                // The optional lets the Transaction be built only when a connection exists. Its
                // enclosing scope closes before `c.reset()`, so the Transaction never outlives the
                // connection it was opened on.
                std::optional<Transaction> tx;
                if (ok) {
                    tx.emplace(*c, mode);
                    // Both checks must pass: the transaction started, and `work` returned true.
                    // Otherwise nothing is committed and ready() yields false.
                    ok = tx->isActive() && work(*c);
                }
                // The promise is set exactly once on every path that reaches this point, so
                // ready() learns the outcome without waiting out its full timeout.
                m_ready.set_value(ok);
                if (ok) {
                    // These 400 ms are the window in which the main thread runs the call under
                    // test against the still-uncommitted work. If that call blocks on this
                    // transaction, it can only go on after the commit below.
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                    // The main thread reads `m_committed` only in finish(), after `join()`. The
                    // join orders this write before that read.
                    m_committed = tx->commit();
                }
            }
            c.reset();
        });
    }
    // A `std::thread` that is still joinable when destroyed calls `std::terminate`. Joining here
    // also keeps the thread from touching `this` after the object is gone.
    ~OtherWorkstation()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // True once the other transaction has done its work (and still holds it).
    bool ready()
    {
        // A promise hands out its future only once, so ready() may be called at most once per
        // object; a second call throws. The 30-second bound makes a stuck thread fail the check
        // here instead of hanging the test.
        auto f = m_ready.get_future();
        return f.wait_for(std::chrono::seconds(30)) == std::future_status::ready && f.get();
    }
    // After the join, the pause and the commit attempt are both over. The result is false both
    // when the commit failed and when setup failed, since the commit never ran then. finish()
    // joins unconditionally, so it too is meant to be called once; the destructor's `joinable()`
    // check keeps it from joining again.
    bool finish()
    {
        m_thread.join();
        return m_committed;
    }

private:
    std::thread m_thread;
    std::promise<bool> m_ready;
    // Set only by a commit that ran; it stays false on every other path.
    bool m_committed = false;
};

// The unique index on the goods code that the database carries.
bool goodsCodeUnique(Connection& c)
{
    // Because of IF NOT EXISTS, calling this again on the same database changes nothing. Tests
    // call it when a duplicate code must also be stopped by the database, not only by the
    // service's own check.
    return c.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS tst_goods_code_unique ON t_goods (F_Code)"));
}

// Returns every numeric column of t_goods as `rawRows` gives it, ordered by F_ID so that two
// snapshots line up row by row. Comparing snapshots taken before and after a save reveals any
// rewritten number, even one that would look the same once formatted.
QStringList goodsNumbers(TestDatabase& tdb)
{
    return rawRows(tdb.connection().db(),
        QStringLiteral("select F_ID, F_EnterPrice, F_SalePrice, F_BegAmount, F_DeptUp, F_DeptDown, F_SZ1, F_SZ2, "
                       "F_SZ3 from t_goods order by F_ID"));
}

// Same as goodsNumbers, but for the opening-stock lines in t_begDept, including the stored total
// F_totalPrice.
QStringList openingNumbers(TestDatabase& tdb)
{
    return rawRows(tdb.connection().db(),
        QStringLiteral("select F_ID, F_Depot, F_GoodCode, F_Amount, F_Price, F_totalPrice from t_begDept order by "
                       "F_ID"));
}
} // namespace

// Qt Test runs each private slot as one test function. A slot ending in `_data` supplies the rows
// for the slot of the same name without the suffix. Tests that touch the database build their own
// TestDatabase and pass it through KELMORA_REQUIRE_DB before using it.
class TestGoods : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls `init()` before every test function.
    void init();
    void nextCodeAfter_data();
    void nextCodeAfter();
    void proposalAfter_data();
    void proposalAfter();
    void proposeCode_data();
    void proposeCode();
    void validate_data();
    void validate();
    void saveNewWithOpeningStock();
    void editRewritesLinesAndOpeningStock();
    void zeroQuantityDeletesOpeningLine();
    void saveFailureWritesNothing();
    void valuesOutOfRangeRefused_data();
    void valuesOutOfRangeRefused();
    void deleteOnlyWhenUnused();
    void batchCategoryChange();
    void openingLinesCoverEveryDepot();
    void openingLinesHonourDepotRestriction();
    void search_data();
    void search();
    void emptyDatesRoundTrip();
    void untouchedSaveWritesNoNumber();
    void changedLineAloneIsWritten();
    void duplicateTestInsideTheSave_data();
    void duplicateTestInsideTheSave();
    void uniqueIndexFailureReadsAsDuplicate();
    void deleteWaitsForDocumentSave();
    void deleteUsesTheRowsOwnCode();

private:
    // Inserts a bare goods row with only a code and a name, bypassing GoodsService, and returns
    // the new row's id. Callers check that the id is above 0.
    static qint64 insertGood(TestDatabase& tdb, const QString& code, const QString& name = QStringLiteral("x"));
};

void TestGoods::init()
{
    // Assigning a fresh Session clears `ckFlag` and `permittedDepots`, which some tests set, so a
    // depot restriction cannot leak into later tests. Every test then runs as operator "000".
    Session::current() = Session();
    Session::current().operCode = QStringLiteral("000");
}

qint64 TestGoods::insertGood(TestDatabase& tdb, const QString& code, const QString& name)
{
    // Binds the code and name as parameters, so codes with blanks or quotes go in as written.
    return tdb.connection().insertReturningId(QStringLiteral("insert into t_goods (F_Code, F_Name) values (:c, :n)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}});
}

void TestGoods::nextCodeAfter_data()
{
    // These rows pin down the rule. The last four characters, when they are digits, are counted up
    // with the prefix and width kept: HP0009 gives HP0010. A code shorter than four characters, or
    // an empty one, starts at 0001. X9999 wraps to X0000 instead of carrying into the prefix.
    // ABCDE gives an empty result.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("HP0009") << QStringLiteral("HP0009") << QStringLiteral("HP0010");
    QTest::newRow("short AB") << QStringLiteral("AB") << QStringLiteral("0001");
    QTest::newRow("empty") << QString() << QStringLiteral("0001");
    QTest::newRow("wraps") << QStringLiteral("X9999") << QStringLiteral("X0000");
    QTest::newRow("exactly four") << QStringLiteral("0041") << QStringLiteral("0042");
    QTest::newRow("not digits") << QStringLiteral("ABCDE") << QString();
}

void TestGoods::nextCodeAfter()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(GoodsService::nextCodeAfter(code), expected);
}

void TestGoods::proposalAfter_data()
{
    // proposalAfter differs from nextCodeAfter in several ways. It trims blanks first (" HP0041 "
    // gives HP0042). It starts a new series behind a code whose last four characters are not all
    // digits instead of returning nothing. It treats "123", which has fewer than four characters,
    // like "AB".
    QTest::addColumn<QString>("lastCode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("HP0009") << QStringLiteral("HP0009") << QStringLiteral("HP0010");
    QTest::newRow("AB") << QStringLiteral("AB") << QStringLiteral("0001");
    QTest::newRow("no good") << QString() << QStringLiteral("0001");
    QTest::newRow("9999 wraps") << QStringLiteral("HP9999") << QStringLiteral("HP0000");
    QTest::newRow("only 9999") << QStringLiteral("9999") << QStringLiteral("0000");
    QTest::newRow("blanks around") << QStringLiteral(" HP0041 ") << QStringLiteral("HP0042");
    QTest::newRow("three digits") << QStringLiteral("123") << QStringLiteral("0001");
    // Last four not digits: a series of its own behind the code, no conversion error.
    QTest::newRow("letters") << QStringLiteral("ABCDE") << QStringLiteral("ABCDE0001");
    QTest::newRow("letter among the four") << QStringLiteral("HP00A1") << QStringLiteral("HP00A10001");
    // These two rows put the length limit at 50 characters. 46 X plus "0001" is 50 and is
    // proposed. 47 X plus four digits would be 51, so the proposal falls back to a bare 0001.
    QTest::newRow("no room behind") << QString(47, QLatin1Char('X')) << QStringLiteral("0001");
    QTest::newRow("just room") << QString(46, QLatin1Char('X'))
                               << QString(46, QLatin1Char('X')) + QStringLiteral("0001");
}

void TestGoods::proposalAfter()
{
    QFETCH(QString, lastCode);
    QFETCH(QString, expected);
    QCOMPARE(GoodsService::proposalAfter(lastCode), expected);
}

void TestGoods::proposeCode_data()
{
    // Each row lists codes to insert in order, followed by the code proposeCode() is expected to
    // return afterwards.
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no goods") << QStringList() << QStringLiteral("0001");
    // HP0050 is inserted before HP0009, yet the proposal is HP0010. The proposal follows the most
    // recently inserted code, not the greatest.
    QTest::newRow("most recent, not greatest")
        << QStringList {QStringLiteral("HP0050"), QStringLiteral("HP0009")} << QStringLiteral("HP0010");
    // The last insert, HP0009, suggests HP0010. That code is taken, and so is HP0011, so the
    // proposal keeps counting to HP0012.
    QTest::newRow("taken proposal counts on") << QStringList {QStringLiteral("HP0010"), QStringLiteral("HP0011"),
        QStringLiteral("HP0009")} << QStringLiteral("HP0012");
    QTest::newRow("letters at the end") << QStringList {QStringLiteral("ABCDE")} << QStringLiteral("ABCDE0001");
}

void TestGoods::proposeCode()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, expected);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Inserting in list order makes the list's last entry the most recently inserted good.
    for (const QString& c : codes)
        QVERIFY(insertGood(tdb, c) > 0);
    QCOMPARE(GoodsService::proposeCode(), expected);
}

void TestGoods::validate_data()
{
    // `field` is the GoodsService::Field that validate() returns, compared as an int. `message` is
    // the text the messenger last received; it is empty when validation passes.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("editingExisting");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank code") << QStringLiteral("  ") << QStringLiteral("n") << false << int(GoodsService::CodeField)
                                << QStringLiteral("当前货品编号不能为空！");
    QTest::newRow("letters at the end") << QStringLiteral("HP00A1") << QStringLiteral("n") << false
                                        << int(GoodsService::CodeField)
                                        << QStringLiteral("采用自动编号，货品编号最后四位必须全为数字！");
    // "A1" is refused with the auto-numbering message while "12" passes, so a short code fails
    // only when it contains a non-digit.
    QTest::newRow("A1 fails") << QStringLiteral("A1") << QStringLiteral("n") << false << int(GoodsService::CodeField)
                              << QStringLiteral("采用自动编号，货品编号最后四位必须全为数字！");
    QTest::newRow("12 passes") << QStringLiteral("12") << QStringLiteral("n") << false << int(GoodsService::NoField)
                               << QString();
    QTest::newRow("blank name") << QStringLiteral("HP0100") << QStringLiteral(" ") << false
                                << int(GoodsService::NameField) << QStringLiteral("当前货品名称不能为空！");
    QTest::newRow("duplicate") << QStringLiteral("HP0001") << QStringLiteral("n") << false
                               << int(GoodsService::CodeField) << QStringLiteral("货品编号重复，请重新输入！");
    // The duplicate check skips the row whose id validate() is given. A good being edited may keep
    // its own code.
    QTest::newRow("own code when editing")
        << QStringLiteral("HP0001") << QStringLiteral("n") << true << int(GoodsService::NoField) << QString();
    // 256 characters are refused, and the message names 255 as the maximum.
    QTest::newRow("name too long") << QStringLiteral("HP0100") << QString(256, QLatin1Char('n')) << false
                                   << int(GoodsService::NameField) << QStringLiteral("货品名称太长，最多255个字符！");
}

void TestGoods::validate()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, editingExisting);
    QFETCH(int, field);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Every row runs against one existing good, HP0001. The "duplicate" row collides with it; the
    // editing row passes its id.
    const qint64 id = insertGood(tdb, QStringLiteral("HP0001"));
    ScriptedMessenger msg;
    GoodsRecord g;
    g.code = code;
    g.name = name;
    // An id of 0 means a new good, so HP0001 then counts as taken.
    QCOMPARE(int(GoodsService::validate(g, editingExisting ? id : 0)), field);
    QCOMPARE(msg.lastText(), message);
}

void TestGoods::saveNewWithOpeningStock()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // A second depot makes openingLines() return two lines. The first line is 总仓库, as the comment
    // on lines[0] below notes.
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into t_code (F_Name, F_type) values ('门市仓', 'depot')")));
    ScriptedMessenger msg;
    GoodsRecord g;
    // Code, name and memo all carry surrounding blanks. The checks below find the good under the
    // trimmed code and show the name trimmed, while the memo is stored exactly as typed.
    g.code = QStringLiteral(" HP0001 ");
    g.name = QStringLiteral(" 矿泉水 ");
    g.type = QStringLiteral("\\\\食品");
    g.enterPrice = 2.5;
    g.mem = QStringLiteral(" as typed ");
    QList<OpeningStockLine> lines;
    QVERIFY(GoodsService::openingLines(g.code.trimmed(), lines));
    QCOMPARE(lines.size(), 2);
    lines[0].amount = 10; // 总仓库, unit cost from the cost price
    lines[1].amount = 4;
    lines[1].price = 3;
    // With the fourth argument true, a successful save leaves SysInfo.F_b2 at 1 and
    // `SysOptions::current().autoGoodsCode` true, as checked below.
    QVERIFY(GoodsService::save(g, lines, QString(), true));
    QCOMPARE(msg.count(), 0);
    QVERIFY(g.id > 0);
    QCOMPARE(g.begAmount, 14.0);
    DataModule& d = tdb.dataModule();
    QCOMPARE(
        d.GetSqlStr(QStringLiteral("select F_Name from t_goods where F_Code = 'HP0001'")), QStringLiteral("矿泉水"));
    QCOMPARE(
        d.GetSqlStr(QStringLiteral("select F_Mem from t_goods where F_Code = 'HP0001'")), QStringLiteral(" as typed "));
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select F_BegAmount from t_goods where F_Code = 'HP0001'")), 14.0);
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select F_totalPrice from t_begDept where F_Depot = '总仓库'")), 25.0);
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select F_Price from t_begDept where F_Depot = '总仓库'")), 2.5);
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select F_totalPrice from t_begDept where F_Depot = '门市仓'")), 12.0);
    QCOMPARE(d.GetSqlInt(QStringLiteral("select F_b2 from SysInfo")), qint64(1));
    QVERIFY(SysOptions::current().autoGoodsCode);
    KELMORA_CHECK_BALANCE(tdb.connection());
}

void TestGoods::editRewritesLinesAndOpeningStock()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(c.exec(QStringLiteral("insert into t_code (F_Name, F_type) values ('门市仓', 'depot')")));
    ScriptedMessenger msg;
    GoodsRecord g;
    g.code = QStringLiteral("HP0001");
    g.name = QStringLiteral("矿泉水");
    g.enterPrice = 2;
    QList<OpeningStockLine> lines;
    // The first save stores both lines (5 and 7), giving the good two opening lines before the
    // renaming edit.
    QVERIFY(GoodsService::openingLines(g.code, lines));
    lines[0].amount = 5;
    lines[1].amount = 7;
    QVERIFY(GoodsService::save(g, lines, QString(), false));
    // Two document lines of the good, one of another.
    QVERIFY(c.exec(QStringLiteral("insert into DepotD (F_Code, F_GoodCode, F_GoodName) values ('CGD1', 'HP0001', "
                                  "'矿泉水'), ('CGD2', 'HP0001', '矿泉水'), ('CGD2', 'HP0002', '别的')")));

    // A restricted operator sees only 总仓库; the 门市仓 line must follow the code anyway.
    Session::current().ckFlag = 1;
    // With `ckFlag` 1, openingLines() returns only the permitted depot, so the list shrinks to a
    // single 总仓库 line.
    Session::current().permittedDepots = {QStringLiteral("总仓库")};
    QVERIFY(GoodsService::openingLines(g.code, lines));
    QCOMPARE(lines.size(), 1);
    lines[0].amount = 6;
    const QString previous = g.code;
    g.code = QStringLiteral("SW0001");
    g.name = QStringLiteral("纯净水");
    g.spec = QStringLiteral("550ml");
    g.type = QStringLiteral("\\\\饮料");
    // The third argument is the code the good had before the edit. Everything stored under HP0001
    // is carried over to SW0001.
    QVERIFY(GoodsService::save(g, lines, previous, false));
    QCOMPARE(msg.count(), 0);
    DataModule& d = tdb.dataModule();
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from DepotD where F_GoodCode = 'HP0001'")), qint64(0));
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from DepotD where F_GoodCode = 'SW0001' and F_GoodName = "
                                        "'纯净水' and F_Spec = '550ml' and F_Type = :t"),
                 {{QStringLiteral("t"), QStringLiteral("\\\\饮料")}}),
        qint64(2));
    QCOMPARE(d.GetSqlStr(QStringLiteral("select F_GoodName from DepotD where F_GoodCode = 'HP0002'")),
        QStringLiteral("别的"));
    // Both opening lines now sit under SW0001, including the 门市仓 line the restricted operator
    // could not see. F_BegAmount below is 6 + 7 = 13.
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_begDept where F_GoodCode = 'SW0001'")), qint64(2));
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_begDept where F_GoodCode = 'HP0001'")), qint64(0));
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select F_BegAmount from t_goods where F_Code = 'SW0001'")), 13.0);
    // The good's id was set by the first save, so the edit updates that row instead of adding a
    // second.
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_goods")), qint64(1));
    KELMORA_CHECK_BALANCE(tdb.connection());
}

void TestGoods::zeroQuantityDeletesOpeningLine()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into t_code (F_Name, F_type) values ('门市仓', 'depot')")));
    ScriptedMessenger msg;
    GoodsRecord g;
    g.code = QStringLiteral("0001");
    g.name = QStringLiteral("n");
    QList<OpeningStockLine> lines;
    // Reloading after the save gives lines with their stored ids. Only a line with an id is an
    // existing row that a zero quantity can remove.
    QVERIFY(GoodsService::openingLines(g.code, lines));
    lines[0].amount = 3;
    lines[1].amount = 8;
    QVERIFY(GoodsService::save(g, lines, QString(), false));
    QVERIFY(GoodsService::openingLines(g.code, lines));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].id > 0 && lines[1].id > 0);
    // Quantity 0 on a stored line deletes that t_begDept row. One row remains, and F_BegAmount
    // drops to 3.
    lines[1].amount = 0;
    QVERIFY(GoodsService::save(g, lines, g.code, false));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_begDept")), qint64(1));
    QCOMPARE(tdb.dataModule().GetSqlFloat(QStringLiteral("select F_BegAmount from t_goods")), 3.0);
    // Two lines for one depot would break the one-line-per-depot rule.
    QVERIFY(GoodsService::openingLines(g.code, lines));
    lines[1].amount = 2;
    lines[1].depot = lines[0].depot;
    QVERIFY(!GoodsService::save(g, lines, g.code, false));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_begDept")), qint64(1));
    KELMORA_CHECK_BALANCE(tdb.connection());
}

void TestGoods::saveFailureWritesNothing()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    GoodsRecord g;
    g.code = QStringLiteral("0001");
    g.name = QStringLiteral("old");
    QList<OpeningStockLine> lines;
    QVERIFY(GoodsService::openingLines(g.code, lines));
    lines[0].amount = 3;
    // The first save creates the good 0001 with one opening line of 3. Every check at the end
    // compares against this state.
    QVERIFY(GoodsService::save(g, lines, QString(), false));
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into DepotD (F_Code, F_GoodCode, F_GoodName) values ('C', "
                                                 "'0001', 'old')")));
    // The document line copy is the last step: make it fail.
    QSqlQuery q(tdb.connection().db());
    // The trigger is written in two dialects: PostgreSQL needs a separate plpgsql trigger
    // function, while the other branch uses SQLite-style RAISE(ABORT) inside the trigger body. The
    // trigger fires only on UPDATE of DepotD, so only the renaming save below trips it.
    if (tdb.isPostgres()) {
        QVERIFY(q.exec(QStringLiteral("CREATE FUNCTION kelmora_fail() RETURNS trigger AS $f$ BEGIN RAISE EXCEPTION "
                                      "'injected'; END $f$ LANGUAGE plpgsql")));
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER kelmora_fail BEFORE UPDATE ON DepotD FOR EACH ROW EXECUTE "
                                      "FUNCTION kelmora_fail()")));
    } else {
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER kelmora_fail BEFORE UPDATE ON DepotD BEGIN SELECT "
                                      "RAISE(ABORT, 'injected'); END")));
    }
    QVERIFY(GoodsService::openingLines(g.code, lines));
    lines[0].amount = 9;
    const QString previous = g.code;
    // Renaming 0001 to 0002 makes the save rewrite the DepotD line inserted above. That rewrite is
    // where the trigger raises.
    g.code = QStringLiteral("0002");
    g.name = QStringLiteral("new");
    QVERIFY(!GoodsService::save(g, lines, previous, false));
    // The fixed text, and under it what the database said.
    const QStringList said = msg.lastText().split(QLatin1Char('\n'));
    QCOMPARE(said.value(0), GoodsService::saveFailText());
    QVERIFY2(said.value(1).contains(QStringLiteral("injected")), qPrintable(msg.lastText()));
    QCOMPARE(msg.lastKind(), 3);
    DataModule& d = tdb.dataModule();
    // `||` concatenates strings on both databases. "0001old" shows that code and name are both
    // unchanged in one query.
    QCOMPARE(d.GetSqlStr(QStringLiteral("select F_Code || F_Name from t_goods")), QStringLiteral("0001old"));
    // The opening line keeps code 0001 and quantity 3, not 9, and F_BegAmount stays 3. Changes
    // made before the failing step are undone along with it.
    QCOMPARE(d.GetSqlStr(QStringLiteral("select F_GoodCode from t_begDept")), QStringLiteral("0001"));
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select F_Amount from t_begDept")), 3.0);
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select F_BegAmount from t_goods")), 3.0);
}

void TestGoods::valuesOutOfRangeRefused_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");
    // Quantities must stay below 10^12 in absolute value and money amounts below 10^15. The rows
    // use exactly 1e12 and 1e15 and expect refusal, so each bound is exclusive.
    const QString quantity = QStringLiteral("超出允许范围，绝对值须小于1,000,000,000,000！");
    const QString money = QStringLiteral("超出允许范围，绝对值须小于1,000,000,000,000,000！");
    QTest::newRow("cost price") << QStringLiteral("enterPrice") << 1e15 << int(GoodsService::NumberField)
                                << QStringLiteral("成本价") + money;
    // Infinity and NaN get their own "not a valid number" message instead of the range message.
    QTest::newRow("sale price not finite") << QStringLiteral("salePrice") << qInf() << int(GoodsService::NumberField)
                                           << QStringLiteral("参考售价不是有效的数字！");
    QTest::newRow("stock limit") << QStringLiteral("deptUp") << 1e12 << int(GoodsService::NumberField)
                                 << QStringLiteral("库存上限") + quantity;
    // `sz` sets `g.sz[0]`, which the message reports under its own label. NaN is refused under
    // UserField rather than NumberField.
    QTest::newRow("user number") << QStringLiteral("sz") << qQNaN() << int(GoodsService::UserField)
                                 << QStringLiteral("数值项一不是有效的数字！");
    QTest::newRow("opening quantity") << QStringLiteral("opening") << 1e17 << int(GoodsService::OpeningField)
                                      << QStringLiteral("总仓库的期初数量") + quantity;
    // A unit cost of 0 takes the cost price: 10^11 at 10^5 is worth 10^16.
    QTest::newRow("opening value") << QStringLiteral("openingValue") << 1e11 << int(GoodsService::OpeningField)
                                   << QStringLiteral("总仓库的期初金额（数量×单价）") + money;
    // Control characters are refused, and the message names the code point: U+0001 in the memo,
    // and a tab (U+0009) even in the name.
    QTest::newRow("memo with a control character") << QStringLiteral("mem") << 0.0 << int(GoodsService::MemoField)
                                                   << QStringLiteral("备注含有不允许的控制字符（U+0001）！");
    QTest::newRow("name with a tab") << QStringLiteral("name") << 0.0 << int(GoodsService::NameField)
                                     << QStringLiteral("货品名称含有不允许的控制字符（U+0009）！");
}

void TestGoods::valuesOutOfRangeRefused()
{
    QFETCH(QString, what);
    QFETCH(double, value);
    QFETCH(int, field);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    GoodsRecord g;
    g.code = QStringLiteral("HP0001");
    g.name = QStringLiteral("矿泉水");
    QList<OpeningStockLine> lines;
    QVERIFY(GoodsService::openingLines(g.code, lines));
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines[0].depot, QStringLiteral("总仓库"));
    // Every row starts with a valid quantity of 2, so only the value a row overrides below can be
    // at fault.
    lines[0].amount = 2;
    if (what == QLatin1String("enterPrice"))
        g.enterPrice = value;
    else if (what == QLatin1String("salePrice"))
        g.salePrice = value;
    else if (what == QLatin1String("deptUp"))
        g.deptUp = value;
    else if (what == QLatin1String("sz"))
        g.sz[0] = value;
    else if (what == QLatin1String("opening"))
        lines[0].amount = value;
    else if (what == QLatin1String("openingValue")) {
        // On its own, quantity 1e11 is below the 10^12 bound. Only the value, 1e11 × 1e5, goes
        // over.
        g.enterPrice = 1e5;
        lines[0].amount = value;
    } else if (what == QLatin1String("mem"))
        g.mem = QStringLiteral("a") + QChar(1);
    else if (what == QLatin1String("name"))
        g.name = QStringLiteral("矿\t泉水");
    // save() writes the offending field into `bad` when it refuses.
    GoodsService::Field bad = GoodsService::NoField;
    QVERIFY(!GoodsService::save(g, lines, QString(), false, &bad));
    QCOMPARE(int(bad), field);
    QCOMPARE(msg.lastText(), message);
    QCOMPARE(msg.lastKind(), int(Messenger::Error));
    DataModule& d = tdb.dataModule();
    // A refused save leaves both tables empty.
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_goods")), qint64(0));
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_begDept")), qint64(0));
}

void TestGoods::deleteOnlyWhenUnused()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    const qint64 used = insertGood(tdb, QStringLiteral("0001"));
    const qint64 unused = insertGood(tdb, QStringLiteral("0002"));
    // Good 0001 appears on a document line; 0002 has only an opening-stock line. The two goods
    // differ only in that.
    QVERIFY(c.exec(QStringLiteral("insert into DepotD (F_Code, F_GoodCode) values ('C', '0001')")));
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept (F_Depot, F_GoodCode, F_Amount) values ('总仓库', '0001', 1), "
                                  "('总仓库', '0002', 2)")));
    ScriptedMessenger msg;
    QCOMPARE(GoodsService::remove(used, QStringLiteral("0001")), ServiceResult::Refused);
    QCOMPARE(msg.lastText(), QStringLiteral("该货品资料已经被使用，不能被删除！"));
    QCOMPARE(msg.lastKind(), 2);
    // Removing the unused good also deletes its opening-stock line. The used good's opening line
    // survives, as the last check shows.
    QCOMPARE(GoodsService::remove(unused, QStringLiteral("0002")), ServiceResult::Done);
    DataModule& d = tdb.dataModule();
    QCOMPARE(d.GetSqlStr(QStringLiteral("select F_Code from t_goods")), QStringLiteral("0001"));
    QCOMPARE(d.GetSqlStr(QStringLiteral("select F_GoodCode from t_begDept")), QStringLiteral("0001"));
}

void TestGoods::batchCategoryChange()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const qint64 a = insertGood(tdb, QStringLiteral("0001"));
    const qint64 b = insertGood(tdb, QStringLiteral("0002"));
    // A third good, not in the id list, must keep its empty category, so the count under the new
    // path is 2 and not 3.
    insertGood(tdb, QStringLiteral("0003"));
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into DepotD (F_Code, F_GoodCode, F_Type) values ('C', '0001', "
                                                 "'old')")));
    ScriptedMessenger msg;
    QCOMPARE(GoodsService::changeCategory({a, b}, QStringLiteral("\\\\新类")), ServiceResult::Done);
    DataModule& d = tdb.dataModule();
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_goods where F_Type = :t"),
                 {{QStringLiteral("t"), QStringLiteral("\\\\新类")}}),
        qint64(2));
    // Unlike an edit, a category change leaves document lines' F_Type as it was.
    QCOMPARE(d.GetSqlStr(QStringLiteral("select F_Type from DepotD")), QStringLiteral("old"));
    KELMORA_CHECK_BALANCE(tdb.connection());
}

void TestGoods::openingLinesCoverEveryDepot()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(
        c.exec(QStringLiteral("insert into t_code (F_Name, F_type) values ('门市仓', 'depot'), ('原料仓', 'depot')")));
    // Only 门市仓 has a stored line: 4 at a price of 2.
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept (F_Depot, F_GoodCode, F_Amount, F_Price) values ('门市仓', "
                                  "'0001', 4, 2)")));
    QList<OpeningStockLine> lines;
    QVERIFY(GoodsService::openingLines(QStringLiteral("0001"), lines));
    // Three depots give three lines. Judging by the expectations, the stored line comes first,
    // then 总仓库, then the other depots. 总仓库 appears though this test never inserts it.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].depot, QStringLiteral("门市仓"));
    // `total()` is quantity × price here: 4 × 2 = 8.
    QCOMPARE(lines[0].total(), 8.0);
    QVERIFY(lines[0].id > 0);
    QCOMPARE(lines[1].depot, QStringLiteral("总仓库"));
    // Id 0 marks a line with no stored row yet.
    QCOMPARE(lines[1].id, qint64(0));
    QCOMPARE(lines[2].depot, QStringLiteral("原料仓"));
}

void TestGoods::openingLinesHonourDepotRestriction()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into t_code (F_Name, F_type) values ('门市仓', 'depot')")));
    // With `ckFlag` 1, only depots in `permittedDepots` appear, so 总仓库 is left out.
    Session::current().ckFlag = 1;
    Session::current().permittedDepots = {QStringLiteral("门市仓")};
    QList<OpeningStockLine> lines;
    QVERIFY(GoodsService::openingLines(QStringLiteral("0001"), lines));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].depot, QStringLiteral("门市仓"));
}

void TestGoods::search_data()
{
    // `item` chooses the column the text is matched against; -1 means no text match. The rows
    // below use 0 for the code, 1 for the name, 2 for the spec, 4 for the memo, and 6 for F_ZF2.
    // `codes` is the expected result in order.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QStringList>("codes");
    // B0002 has F_Flag 1 and is left out unless disabled goods are included. A0002's NULL flag
    // still counts as active.
    QTest::newRow("everything active") << -1 << QString() << QString() << false
                                       << QStringList {QStringLiteral("A0001"), QStringLiteral("A0002"),
                                              QStringLiteral("B0001")};
    // The category path "\\" (the C++ literal holds two backslashes) matches every good, even
    // those with an empty F_Type.
    QTest::newRow("with disabled") << -1 << QString() << QStringLiteral("\\\\") << true
                                   << QStringList {QStringLiteral("A0001"), QStringLiteral("A0002"),
                                          QStringLiteral("B0001"), QStringLiteral("B0002")};
    // The text is trimmed to "A" and matched from the start of the code. "0001", which occurs only
    // inside codes, matches nothing.
    QTest::newRow("code from start") << 0 << QStringLiteral(" A ") << QString() << false
                                     << QStringList {QStringLiteral("A0001"), QStringLiteral("A0002")};
    QTest::newRow("code not inside") << 0 << QStringLiteral("0001") << QString() << false << QStringList();
    QTest::newRow("name anywhere") << 1 << QStringLiteral("水") << QString() << false
                                   << QStringList {QStringLiteral("A0001"), QStringLiteral("B0001")};
    // "50%" matches the spec "50%浓缩" but neither "500ml" nor "5005", so the percent sign is
    // matched as itself. The quote in "O'K" likewise matches the memo literally.
    QTest::newRow("percent is literal") << 2 << QStringLiteral("50%") << QString() << false
                                        << QStringList {QStringLiteral("A0002")};
    QTest::newRow("quote is literal") << 4 << QStringLiteral("O'K") << QString() << true
                                      << QStringList {QStringLiteral("B0002")};
    QTest::newRow("user field 2") << 6 << QStringLiteral("red") << QString() << false
                                  << QStringList {QStringLiteral("B0001")};
    // A0002's type `\\饮料\果汁` lies under the requested path `\\饮料`, so goods in subcategories are
    // included.
    QTest::newRow("category") << -1 << QString() << QStringLiteral("\\\\饮料") << false
                              << QStringList {QStringLiteral("A0001"), QStringLiteral("A0002")};
}

void TestGoods::search()
{
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(QString, category);
    QFETCH(bool, disabled);
    QFETCH(QStringList, codes);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(tdb.connection().exec(
        QStringLiteral("insert into t_goods (F_Code, F_Name, F_Spec, F_Type, F_Mem, F_ZF2, F_Flag) values "
                       "('A0001', '矿泉水', '500ml', :t1, '', '', 0), ('A0002', '果汁', '50%浓缩', :t2, '', '', NULL), "
                       "('B0001', '水桶', '5005', '', '', 'red', 0), ('B0002', '旧货', '', '', 'O''K', '', 1)"),
        {{QStringLiteral("t1"), QStringLiteral("\\\\饮料")},
            {QStringLiteral("t2"), QStringLiteral("\\\\饮料\\果汁")}}));
    GoodsFilter f;
    f.item = item;
    f.text = text;
    f.categoryPath = category;
    f.includeDisabled = disabled;
    // searchSql() returns the statement text and fills `p` with the values it binds. OpenQry()
    // then runs the two together.
    SqlParams p;
    QSqlQuery q(tdb.connection().db());
    QVERIFY(tdb.dataModule().OpenQry(q, GoodsService::searchSql(f, p), p));
    QStringList got;
    while (q.next())
        got << q.value(QStringLiteral("F_Code")).toString();
    QCOMPARE(got, codes);
}

void TestGoods::emptyDatesRoundTrip()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    GoodsRecord g;
    g.code = QStringLiteral("0001");
    g.name = QStringLiteral("n");
    // `rq[0]` is left unset. The save should store it as `Dates::emptyDate()` in F_RQ1, and
    // fromRecord() should read it back as an invalid QDate.
    g.rq[1] = QDate(2026, 3, 5);
    g.sz[2] = 1.5;
    g.zf[4] = QStringLiteral("z5");
    // An empty opening-line list is enough for a good with no stock.
    QVERIFY(GoodsService::save(g, {}, QString(), false));
    QSqlQuery q(tdb.connection().db());
    QVERIFY(tdb.dataModule().OpenQry(q, QStringLiteral("select * from t_goods")));
    QVERIFY(q.next());
    QCOMPARE(Dates::toDate(q.value(QStringLiteral("F_RQ1"))), Dates::emptyDate());
    const GoodsRecord back = GoodsRecord::fromRecord(q.record());
    QVERIFY(!back.rq[0].isValid());
    QCOMPARE(back.rq[1], QDate(2026, 3, 5));
    QVERIFY(!back.sz[0].has_value()); // never set: stays NULL
    QCOMPARE(back.sz[2].value_or(-1), 1.5);
    QCOMPARE(back.zf[4], QStringLiteral("z5"));
}

void TestGoods::untouchedSaveWritesNoNumber()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(c.exec(QStringLiteral("insert into t_code (F_Name, F_type) values ('门市仓', 'depot')")));
    // Numbers no display format shows exactly, NULLs, and a stored amount that is
    // not quantity x unit cost: an unchanged save must leave every one alone.
    QVERIFY(c.exec(QStringLiteral("insert into t_goods (F_Code, F_Name, F_EnterPrice, F_SalePrice, F_BegAmount, "
                                  "F_DeptUp, F_DeptDown, F_SZ1, F_SZ2, F_SZ3) values ('FR0001', 'n', 3.456, :sale, "
                                  "4.5, 2.5, NULL, :third, NULL, -0.125)"),
        {{QStringLiteral("sale"), 0.1 + 0.2}, {QStringLiteral("third"), 1.0 / 3}}));
    QVERIFY(
        c.exec(QStringLiteral("insert into t_begDept (F_Depot, F_GoodCode, F_Amount, F_Price, F_totalPrice) "
                              "values ('总仓库', 'FR0001', 2.5, 3.456, 8.6399), ('门市仓', 'FR0001', 2, NULL, 7)")));
    const QStringList goodsBefore = goodsNumbers(tdb);
    const QStringList linesBefore = openingNumbers(tdb);
    QSqlQuery q(c.db());
    QVERIFY(tdb.dataModule().OpenQry(q, QStringLiteral("select * from t_goods")));
    QVERIFY(q.next());
    GoodsRecord g = GoodsRecord::fromRecord(q.record());
    // Ends the read on the shared connection before save() runs on it.
    q.finish();
    QVERIFY(!g.deptDown.has_value());
    QVERIFY(!g.sz[1].has_value());
    QList<OpeningStockLine> lines;
    QVERIFY(GoodsService::openingLines(g.code, lines));
    ScriptedMessenger msg;
    g.name = QStringLiteral("只改名称");
    // Only the name changed, so the raw snapshots of both tables must match exactly.
    QVERIFY(GoodsService::save(g, lines, g.code, false));
    QCOMPARE(msg.count(), 0);
    QCOMPARE(goodsNumbers(tdb), goodsBefore);
    QCOMPARE(openingNumbers(tdb), linesBefore);
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Name from t_goods")), QStringLiteral("只改名称"));
}

void TestGoods::changedLineAloneIsWritten()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(c.exec(QStringLiteral("insert into t_code (F_Name, F_type) values ('门市仓', 'depot')")));
    QVERIFY(c.exec(QStringLiteral("insert into t_goods (F_Code, F_Name, F_EnterPrice, F_BegAmount) values ('FR0001', "
                                  "'n', 1.25, 4.5)")));
    // The 门市仓 price is 0, not NULL. A 0 unit cost makes a changed line take the cost price, 1.25.
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept (F_Depot, F_GoodCode, F_Amount, F_Price, F_totalPrice) "
                                  "values ('总仓库', 'FR0001', 2.5, 3.456, 8.6399), ('门市仓', 'FR0001', 2, 0, 7)")));
    const QStringList linesBefore = openingNumbers(tdb);
    QSqlQuery q(c.db());
    QVERIFY(tdb.dataModule().OpenQry(q, QStringLiteral("select * from t_goods")));
    QVERIFY(q.next());
    GoodsRecord g = GoodsRecord::fromRecord(q.record());
    q.finish();
    QList<OpeningStockLine> lines;
    QVERIFY(GoodsService::openingLines(g.code, lines));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1].depot, QStringLiteral("门市仓"));
    lines[1].amount = 0.7; // unit cost 0: takes the cost price
    ScriptedMessenger msg;
    QVERIFY(GoodsService::save(g, lines, g.code, false));
    QCOMPARE(msg.count(), 0);
    const QStringList linesAfter = openingNumbers(tdb);
    QCOMPARE(linesAfter.size(), 2);
    // Rows are ordered by F_ID, so index 0 is the 总仓库 line inserted first. Its 8.6399 survives,
    // though the other line was rewritten in the same save.
    QCOMPARE(linesAfter[0], linesBefore[0]); // the untouched line, bit for bit
    DataModule& d = tdb.dataModule();
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select F_Price from t_begDept where F_Depot = '门市仓'")), 1.25);
    // 0.7 × 1.25 = 0.875, written together with F_Price 1.25.
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select F_totalPrice from t_begDept where F_Depot = '门市仓'")), 0.7 * 1.25);
    // The total follows the written lines: 2.5 + 0.7.
    QCOMPARE(d.GetSqlFloat(QStringLiteral("select F_BegAmount from t_goods")), 2.5 + 0.7);
}

void TestGoods::duplicateTestInsideTheSave_data()
{
    // The other workstation saves a good the ordered way, or writes the row
    // without taking part in the ordering (the unique index catches that one).
    QTest::addColumn<int>("otherMode");
    // The mode value is stored as an int in the data table and cast back to Transaction::Mode in
    // the test.
    QTest::newRow("ordered writer") << int(Transaction::Serialized);
    QTest::newRow("unordered writer") << int(Transaction::Normal);
}

void TestGoods::duplicateTestInsideTheSave()
{
    QFETCH(int, otherMode);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // Without the index, the "unordered writer" row, which does not take part in the ordering,
    // could leave two goods with code HP0099.
    QVERIFY(goodsCodeUnique(tdb.connection()));
    OtherWorkstation other(tdb, Transaction::Mode(otherMode), [](Connection& oc) {
        return oc.exec(QStringLiteral("insert into t_goods (F_Code, F_Name) values ('HP0099', '别处')"));
    });
    QVERIFY(other.ready());
    // Its row is not committed yet: the duplicate test must still see it.
    ScriptedMessenger msg;
    GoodsRecord g;
    g.code = QStringLiteral("HP0099");
    g.name = QStringLiteral("这里");
    GoodsService::Field bad = GoodsService::NoField;
    // save() runs while the other transaction is still open and may wait for its commit. Either
    // way it must refuse, reporting the code field.
    QVERIFY(!GoodsService::save(g, {}, QString(), false, &bad));
    // The other workstation's commit must still succeed. Its row, named 别处, is the only good left.
    QVERIFY(other.finish());
    QCOMPARE(msg.lastText(), QStringLiteral("货品编号重复，请重新输入！"));
    // Kind 0 is the same messenger kind the unique-index case below expects for this message.
    QCOMPARE(msg.lastKind(), 0);
    QCOMPARE(int(bad), int(GoodsService::CodeField));
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Name from t_goods where F_Code = 'HP0099'")),
        QStringLiteral("别处"));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_goods")), qint64(1));
}

void TestGoods::uniqueIndexFailureReadsAsDuplicate()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(goodsCodeUnique(c));
    // A row with the same code slips in just before the insert itself.
    QSqlQuery q(c.db());
    if (tdb.isPostgres()) {
        // The trigger inserts a row with the same code only when the name is 'race'. That inner
        // insert is named 'other', so it does not fire the trigger again.
        QVERIFY(q.exec(QStringLiteral("CREATE FUNCTION kelmora_race() RETURNS trigger AS $f$ BEGIN IF NEW.F_Name = "
                                      "'race' THEN INSERT INTO t_goods (F_Code, F_Name) VALUES (NEW.F_Code, 'other'); "
                                      "END IF; RETURN NEW; END $f$ LANGUAGE plpgsql")));
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER kelmora_race BEFORE INSERT ON t_goods FOR EACH ROW EXECUTE "
                                      "FUNCTION kelmora_race()")));
    } else {
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER kelmora_race BEFORE INSERT ON t_goods WHEN NEW.F_Name = 'race' "
                                      "BEGIN INSERT INTO t_goods (F_Code, F_Name) VALUES (NEW.F_Code, 'other'); END")));
    }
    ScriptedMessenger msg;
    GoodsRecord g;
    g.code = QStringLiteral("HP0001");
    g.name = QStringLiteral("race");
    QList<OpeningStockLine> lines;
    QVERIFY(GoodsService::openingLines(g.code, lines));
    lines[0].amount = 5;
    GoodsService::Field bad = GoodsService::NoField;
    // The fourth argument is true here as well, so the check on F_b2 below shows that a failed
    // save does not set it.
    QVERIFY(!GoodsService::save(g, lines, QString(), true, &bad));
    // `texts()` must hold exactly one entry, the duplicate-code message, with no database error
    // text shown besides it.
    QCOMPARE(msg.texts(), QStringList {QStringLiteral("货品编号重复，请重新输入！")});
    QCOMPARE(msg.lastKind(), 0);
    QCOMPARE(int(bad), int(GoodsService::CodeField));
    DataModule& d = tdb.dataModule();
    // No goods are left, not even the trigger's 'other' row, and no opening lines. COALESCE covers
    // an F_b2 that was never written.
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_goods")), qint64(0));
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_begDept")), qint64(0));
    QCOMPARE(d.GetSqlInt(QStringLiteral("select COALESCE(F_b2,0) from SysInfo")), qint64(0));
}

void TestGoods::deleteWaitsForDocumentSave()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const qint64 id = insertGood(tdb, QStringLiteral("0002"));
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into t_begDept (F_Depot, F_GoodCode, F_Amount) values "
                                                 "('总仓库', '0002', 2)")));
    // A document save on another workstation puts the good on a line.
    OtherWorkstation other(tdb, Transaction::Serialized, [](Connection& oc) {
        // A document header and a detail line using 0002 are written and held uncommitted. The
        // flag value -2 is simply what the header is stored with.
        return oc.exec(QStringLiteral("insert into DepotM (F_Code, F_Flag) values ('XSD1', -2)"))
            && oc.exec(QStringLiteral("insert into DepotD (F_Code, F_GoodCode, F_Amount) values ('XSD1', '0002', 1)"));
    });
    QVERIFY(other.ready());
    ScriptedMessenger msg;
    // remove() runs while that document is still uncommitted. The expected refusal means the new
    // line is counted, not deleted from under the document.
    QCOMPARE(GoodsService::remove(id, QStringLiteral("0002")), ServiceResult::Refused);
    QVERIFY(other.finish());
    QCOMPARE(msg.lastText(), QStringLiteral("该货品资料已经被使用，不能被删除！"));
    QCOMPARE(msg.lastKind(), 2);
    DataModule& d = tdb.dataModule();
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_goods where F_Code = '0002'")), qint64(1));
    // The refused delete leaves the good and its opening line in place.
    QCOMPARE(d.GetSqlInt(QStringLiteral("select count(*) from t_begDept where F_GoodCode = '0002'")), qint64(1));
}

void TestGoods::deleteUsesTheRowsOwnCode()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // The list showed 0001, but the good has since been renumbered to 0003, which a document uses.
    const qint64 id = insertGood(tdb, QStringLiteral("0003"));
    QVERIFY(c.exec(QStringLiteral("insert into DepotD (F_Code, F_GoodCode) values ('C', '0003')")));
    ScriptedMessenger msg;
    // The usage check goes by the code stored in the row for `id`. 0003 is on a document line, so
    // the delete is refused.
    QCOMPARE(GoodsService::remove(id, QStringLiteral("0001")), ServiceResult::Refused);
    QCOMPARE(msg.lastText(), QStringLiteral("该货品资料已经被使用，不能被删除！"));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_goods")), qint64(1));
    // Unused under its own code: it goes with its opening stock, and only that.
    const qint64 other = insertGood(tdb, QStringLiteral("0004"));
    // Opening lines exist under 0004 and under 0001, and no good with code 0001 exists.
    QVERIFY(c.exec(QStringLiteral("insert into t_begDept (F_Depot, F_GoodCode, F_Amount) values ('总仓库', '0004', 1), "
                                  "('总仓库', '0001', 1)")));
    // Removing good 0004 under the stale code 0001 deletes 0004's row and its opening line. The
    // 0001 line stays, and so does good 0003.
    QCOMPARE(GoodsService::remove(other, QStringLiteral("0001")), ServiceResult::Done);
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_GoodCode from t_begDept")), QStringLiteral("0001"));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_goods")), qint64(1));
    KELMORA_CHECK_BALANCE(tdb.connection());
}

// QTEST_GUILESS_MAIN supplies `main()` with a QCoreApplication, needing no GUI. The moc include is
// needed because a Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestGoods)
#include "tst_goods.moc"
