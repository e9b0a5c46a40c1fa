// kelmora-test: pg
#include "app/clock.h"
#include "app/messenger.h"
#include "documents/documentkinds.h"
#include "documents/documentstore.h"
#include "documents/numbering.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QtTest>

class TestDocNumbering : public QObject
{
    Q_OBJECT
private slots:
    // Every case runs on one fixed clock day, and that day is the date part of every expected
    // code.
    void init()
    {
        Clock::setFixedDate(QDate(2024, 1, 15));
        Session::current() = TestSession::admin();
    }
    void cleanup()
    {
        Clock::setFixed(QDateTime());
        Session::current() = Session();
    }
    void kindsTable();
    void nextCode_data();
    void nextCode();
    void nonDigitTailStopsSave();
    void thousandthCodeSortsLast();
    void seqCode();
    void takenCodeAtSaveGetsFreshOne();
};

namespace {
// Inserts a bare header with F_OperFlag 1 in depot A. That is enough for numbering to see the code
// under the given kind.
void addHeader(Connection& c, const QString& code, int kind)
{
    QVERIFY2(
        c.exec(QStringLiteral("insert into DepotM(F_Code,F_Flag,F_OperFlag,F_Depot,F_Client) values(:c,:k,1,'A','')"),
            {{QStringLiteral("c"), code}, {QStringLiteral("k"), kind}}),
        qPrintable(c.errorString()));
}
} // namespace

void TestDocNumbering::kindsTable()
{
    // The table holds 13 kinds, and kind 6 has none.
    QCOMPARE(DocumentKinds::all().size(), 13);
    const DocumentKind* k = DocumentKinds::find(-2);
    QVERIFY(k);
    QCOMPARE(k->prefix, QStringLiteral("XSD"));
    QCOMPARE(k->operFlag, -1);
    QCOMPARE(k->title, QStringLiteral("销售出库单"));
    QCOMPARE(k->windowClass, QStringLiteral("TFrmOutXiaoshouDeptGl"));
    // forCode picks the kind from the code's prefix: DBD belongs to kind 10.
    QCOMPARE(DocumentKinds::forCode(QStringLiteral("DBD20240115001"))->kind, 10);
    QCOMPARE(DocumentKinds::find(13)->operFlag, 1);
    QCOMPARE(DocumentKinds::find(12)->operFlag, -1);
    QVERIFY(!DocumentKinds::find(6));
    QCOMPARE(DocumentKinds::find(3)->deleteQuestion(QStringLiteral("SCD20240115001")),
        QStringLiteral("真的要删除当前入库单 SCD20240115001吗？"));
    // Every prefix and every action code is used once.
    QSet<QString> prefixes;
    QSet<int> actions;
    for (const DocumentKind& d : DocumentKinds::all()) {
        prefixes.insert(d.prefix);
        actions.insert(d.actionCode);
    }
    QCOMPARE(prefixes.size(), 13);
    QCOMPARE(actions.size(), 13);
}

void TestDocNumbering::nextCode_data()
{
    QTest::addColumn<QStringList>("existing"); // "code kind"
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    // Only the previous day's code exists, so today's numbering starts at 001.
    QTest::newRow("none today") << QStringList {QStringLiteral("CGD20240114007 1")} << 1
                                << QStringLiteral("CGD20240115001");
    QTest::newRow("other prefixes and days ignored") << QStringList {QStringLiteral("CGD20240116003 1"),
        QStringLiteral("CTD20240115009 -1"), QStringLiteral("CGD20240114005 1")}
                                                     << 1 << QStringLiteral("CGD20240115001");
    // A CGD code stored under kind 5 is not counted for kind 1, so the sequence is taken per kind
    // and not by prefix alone.
    QTest::newRow("kind pins the count") << QStringList {QStringLiteral("CGD20240115004 5")} << 1
                                         << QStringLiteral("CGD20240115001");
    // The highest of today's numbers counts, not the last one inserted: 007 beats 003, which gives
    // 008.
    QTest::newRow("007 to 008") << QStringList {QStringLiteral("XSD20240115007 -2"),
        QStringLiteral("XSD20240115003 -2")}
                                << -2 << QStringLiteral("XSD20240115008");
    QTest::newRow("assembly") << QStringList {QStringLiteral("ZZD20240115001 12")} << 12
                              << QStringLiteral("ZZD20240115002");
    // After 999 the code does not wrap. 999 becomes 999001, and the next one 999002.
    QTest::newRow("999 boundary") << QStringList {QStringLiteral("CGD20240115999 1")} << 1
                                  << QStringLiteral("CGD20240115999001");
    QTest::newRow("after the boundary") << QStringList {QStringLiteral("CGD20240115999 1"),
        QStringLiteral("CGD20240115999001 1")}
                                        << 1 << QStringLiteral("CGD20240115999002");
}

void TestDocNumbering::nextCode()
{
    QFETCH(QStringList, existing);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    for (const QString& e : existing) {
        const QStringList parts = e.split(QLatin1Char(' '));
        addHeader(tdb.connection(), parts[0], parts[1].toInt());
    }
    ScriptedMessenger mess;
    QString err;
    // nextCodeFor reports problems through err, so an empty err and a silent messenger mark a
    // normal result.
    QCOMPARE(Numbering::nextCodeFor(kind, &err), expected);
    QVERIFY(err.isEmpty());
    QCOMPARE(mess.count(), 0);
}

void TestDocNumbering::nonDigitTailStopsSave()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    addHeader(tdb.connection(), QStringLiteral("CGD20240115X1Z"), 1);
    ScriptedMessenger mess;
    QString err;
    // An unreadable tail gives an empty code, the conversion error in err, and an Error message.
    QCOMPARE(Numbering::nextCodeFor(1, &err), QString());
    QCOMPARE(err, QStringLiteral("'1X1Z' is not a valid integer value"));
    QCOMPARE(mess.lastKind(), int(Messenger::Error));

    // A save that needs a code stops and writes nothing.
    Document doc;
    doc.kind = 1;
    doc.depot = QStringLiteral("A");
    doc.client = QStringLiteral("S");
    // A document without a code needs a number, so the same failure stops the save. The count
    // shows only the header inserted above.
    QCOMPARE(DocumentStore().save(doc, {}), DocumentStore::Failed);
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotM")), 1);
}

void TestDocNumbering::thousandthCodeSortsLast()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    addHeader(tdb.connection(), QStringLiteral("CGD20240115999"), 1);
    // The next code here is 999001. It shares its start with 999 and is longer, so it sorts above
    // it and max(F_Code) still finds the newest.
    const QString next = Numbering::nextCodeFor(1);
    addHeader(tdb.connection(), next, 1);
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select max(F_Code) from DepotM")), next);
    QVERIFY(next > QStringLiteral("CGD20240115999"));
}

void TestDocNumbering::seqCode()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const QString sql = QStringLiteral("select max(F_code) from t_goods");
    // GetNextSeqCode takes the query's maximum plus one, zero-padded to the given width. With no
    // rows it starts at 1.
    QCOMPARE(Numbering::GetNextSeqCode(sql, 6), QStringLiteral("000001"));
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into t_goods(F_Code,F_Name) values('000041','x')")));
    QCOMPARE(Numbering::GetNextSeqCode(sql, 6), QStringLiteral("000042"));
}

void TestDocNumbering::takenCodeAtSaveGetsFreshOne()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger mess;
    Document doc;
    doc.kind = 1;
    // Taken before the competing insert below, so it still reads 001.
    doc.code = Numbering::nextCodeFor(1);
    QCOMPARE(doc.code, QStringLiteral("CGD20240115001"));
    doc.depot = QStringLiteral("A");
    doc.client = QStringLiteral("S");
    doc.makeDate = QDate(2023, 6, 1); // a past document date still gets today's code
    addHeader(tdb.connection(), QStringLiteral("CGD20240115001"), 1); // another workstation was faster
    // Save finds the code taken and renumbers instead of failing, writing the new code back into
    // doc.
    QCOMPARE(DocumentStore().save(doc, {}), DocumentStore::Done);
    QCOMPARE(doc.code, QStringLiteral("CGD20240115002"));
    // Exactly one header holds the new code, so the competing row was neither overwritten nor
    // duplicated.
    QCOMPARE(tdb.dataModule().GetSqlInt(
                 QStringLiteral("select count(*) from DepotM where F_Code = :c"), {{QStringLiteral("c"), doc.code}}),
        1);
}

QTEST_GUILESS_MAIN(TestDocNumbering)
#include "tst_docnumbering.moc"
