// kelmora-test: pg
#include "app/messenger.h"
#include "app/servicecontext.h"
#include "app/session.h"
#include "data/schema.h"
#include "masterdata/codelistservice.h"
#include "masterdata/mastergridseed.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QtTest>

// Tests the code-list service's kinds, saving, adding and picking, and the grid rows a new or
// migrated database receives.
class TestCodeList : public QObject
{
    Q_OBJECT
private slots:
    void tabsGiveKinds();
    void saveListInsertsUpdatesDeletes();
    void saveFailureWritesNothing();
    void emptyAndDuplicateNamesStored();
    void addAndContains();
    void deleteQuestionText();
    void pickerNamesFilterAndOrder();
    void gridRowsForNewDatabase();
    void migrationAddsGridRowsOnce();
};

// kindOfTab maps every tab name back to its own kind. Captions are compared with their surrounding
// spaces.
void TestCodeList::tabsGiveKinds()
{
    const QList<CodeListKind>& k = CodeListService::kinds();
    QCOMPARE(k.size(), 6);
    for (const CodeListKind& t : k)
        QCOMPARE(CodeListService::kindOfTab(t.tabName), t.kind);
    QCOMPARE(k.first().caption, QStringLiteral(" 员工职务 "));
    QCOMPARE(k.at(2).caption, QStringLiteral("供应商类型"));
}

// saveList receives the edited list and the list it was loaded as. A renamed entry is updated, a
// removed one deleted, and an entry with id 0 inserted, with its new id written back into edited.
// One entry removed and one added bring the count back to the original size.
void TestCodeList::saveListInsertsUpdatesDeletes()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QList<CodeEntry> original;
    QVERIFY(CodeListService::load(QStringLiteral("goodunit"), original));
    QVERIFY(original.size() >= 3);
    QList<CodeEntry> edited = original;
    edited[0].name = QStringLiteral("只");
    edited.removeAt(1);
    // The type is left empty here; the read-back shows it stored as goodunit, the kind passed to
    // saveList.
    edited << CodeEntry {0, QStringLiteral("打"), QString()};
    QString why;
    QVERIFY2(CodeListService::saveList(QStringLiteral("goodunit"), edited, original, &why), qPrintable(why));
    QVERIFY(edited.last().id > 0);
    QList<CodeEntry> back;
    QVERIFY(CodeListService::load(QStringLiteral("goodunit"), back));
    QCOMPARE(back.size(), original.size());
    QCOMPARE(back.first().name, QStringLiteral("只"));
    QCOMPARE(back.last().name, QStringLiteral("打"));
    QCOMPARE(back.last().type, QStringLiteral("goodunit"));
    // The removed entry's id no longer appears.
    for (const CodeEntry& e : back)
        QVERIFY(e.id != original.at(1).id);
    // Other kinds are untouched.
    QCOMPARE(CodeListService::names(QStringLiteral("depot")), QStringList {QStringLiteral("总仓库")});
}

// t_code is replaced by a table whose CHECK rejects the name 新 and which holds only the first
// original row. Saving the rename to 改 together with the insert of 新 must fail and report a
// reason. That row must still be named 个, so the rename is not kept either.
void TestCodeList::saveFailureWritesNothing()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QList<CodeEntry> original;
    QVERIFY(CodeListService::load(QStringLiteral("goodunit"), original));
    QList<CodeEntry> edited = original;
    edited[0].name = QStringLiteral("改");
    edited << CodeEntry {0, QStringLiteral("新"), QString()};
    QVERIFY(tdb.connection().exec(QStringLiteral("drop table t_code")));
    QVERIFY(tdb.connection().exec(QStringLiteral("create table t_code (F_ID INTEGER, F_Name VARCHAR(20), F_type "
                                                 "VARCHAR(20), CHECK (F_Name <> '新'))")));
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into t_code values (:id, '个', 'goodunit')"),
        {{QStringLiteral("id"), original.at(0).id}}));
    QString why;
    // Only the first entry is given as the loaded list, matching the single row the new table
    // holds.
    QVERIFY(!CodeListService::saveList(QStringLiteral("goodunit"), edited, {original.at(0)}, &why));
    QVERIFY(!why.isEmpty());
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Name from t_code")), QStringLiteral("个"));
}

// A blank name and two equal names are all stored, and saveList accepts a null reason pointer.
void TestCodeList::emptyAndDuplicateNamesStored()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QList<CodeEntry> edited
        = {{0, QString(), QString()}, {0, QStringLiteral("经理"), QString()}, {0, QStringLiteral("经理"), QString()}};
    QVERIFY(CodeListService::saveList(QStringLiteral("empduty"), edited, {}, nullptr));
    QCOMPARE(
        tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_code where F_type = 'empduty'")), qint64(3));
    // Drop-down lists skip the empty entry.
    QCOMPARE(CodeListService::names(QStringLiteral("empduty")),
        (QStringList {QStringLiteral("经理"), QStringLiteral("经理")}));
}

// A name containing an apostrophe must be stored and found again as plain text. contains looks
// only within the given kind, and no message is shown at any step.
void TestCodeList::addAndContains()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    QVERIFY(!CodeListService::contains(QStringLiteral("goodunit"), QStringLiteral("桶'")));
    QVERIFY(CodeListService::add(QStringLiteral("goodunit"), QStringLiteral("桶'")));
    QVERIFY(CodeListService::contains(QStringLiteral("goodunit"), QStringLiteral("桶'")));
    QVERIFY(!CodeListService::contains(QStringLiteral("depot"), QStringLiteral("桶'")));
    // An entry added under symbolKind() is listed by names("abSheet1").
    QVERIFY(CodeListService::add(CodeListService::symbolKind(), QStringLiteral("Φ")));
    QCOMPARE(CodeListService::names(QStringLiteral("abSheet1")), QStringList {QStringLiteral("Φ")});
    QCOMPARE(msg.count(), 0);
}

void TestCodeList::deleteQuestionText()
{
    // The caption keeps its spaces inside the quotes, and the name follows the closing quote
    // directly.
    QCOMPARE(CodeListService::deleteQuestion(QStringLiteral(" 计量单位 "), QStringLiteral("箱")),
        QStringLiteral("真的要删除 \" 计量单位 \"箱吗？"));
}

void TestCodeList::pickerNamesFilterAndOrder()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    const Session session;
    const ServiceContext ctx {&tdb.dataModule(), &session, nullptr};
    // Inserts four names of kind sym, one of them empty.
    for (const char* name : {"b_x", "", "a%", "cx"})
        QVERIFY(tdb.connection().exec(QStringLiteral("insert into t_code (F_Name, F_type) values (:n, 'sym')"),
            {{QStringLiteral("n"), QString::fromUtf8(name)}}));
    QStringList out;
    // First listing: blank names left out, in name order.
    QVERIFY(CodeListService::pickerNames(ctx, QStringLiteral("sym"), QString(), true, out));
    QCOMPARE(out, QStringList({QStringLiteral("a%"), QStringLiteral("b_x"), QStringLiteral("cx")}));
    // A search text is matched literally: "_" and "%" are no wildcards.
    QVERIFY(CodeListService::pickerNames(ctx, QStringLiteral("sym"), QStringLiteral("_"), false, out));
    QCOMPARE(out, QStringList({QStringLiteral("b_x")}));
    // Spaces around the search text are not matched: " % " still finds a%, which contains none.
    QVERIFY(CodeListService::pickerNames(ctx, QStringLiteral("sym"), QStringLiteral(" % "), false, out));
    QCOMPARE(out, QStringList({QStringLiteral("a%")}));
}

// For each seeded grid key, a new database holds exactly as many cfg_grid rows as the seed defines
// columns. Two footer values are then checked as samples.
void TestCodeList::gridRowsForNewDatabase()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    for (const QString& key : MasterGridSeed::keys())
        QCOMPARE(tdb.dataModule().GetSqlInt(
                     QStringLiteral("select count(*) from cfg_grid where F_name = :k"), {{QStringLiteral("k"), key}}),
            qint64(MasterGridSeed::columns(key).size()));
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_FooterValue from cfg_grid where F_name = 'cltman' and "
                                                       "F_Order = 0")),
        QStringLiteral("合  计"));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select F_FooterType from cfg_grid where F_name = 'goodgl' and "
                                                       "F_fieldname = 'F_BegAmount'")),
        qint64(2));
}

// Deletes the grid rows of two keys and sets the stored schema version back to 1. migrate must
// raise the version to current and restore those rows. Keys that kept their rows must still have
// exactly one row per column, so nothing is added twice.
void TestCodeList::migrationAddsGridRowsOnce()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    QVERIFY(c.exec(QStringLiteral("delete from cfg_grid where F_name in ('goodgl', 'supman')")));
    QVERIFY(c.exec(QStringLiteral("update kelmora_schema set F_Version = 1")));
    QString why;
    QVERIFY2(Schema::migrate(c, &why), qPrintable(why));
    QCOMPARE(Schema::storedVersion(c), Schema::currentVersion());
    for (const QString& key : MasterGridSeed::keys())
        QCOMPARE(tdb.dataModule().GetSqlInt(
                     QStringLiteral("select count(*) from cfg_grid where F_name = :k"), {{QStringLiteral("k"), key}}),
            qint64(MasterGridSeed::columns(key).size()));
}

QTEST_GUILESS_MAIN(TestCodeList)
#include "tst_codelist.moc"
