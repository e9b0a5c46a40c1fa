// kelmora-test: pg
#include "app/messenger.h"
#include "masterdata/categoryservice.h"
#include "masterdata/categorytree.h"
#include "masterdata/goodsservice.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Qt Test fixture for CategoryService and CategoryTree. Each test builds its own TestDatabase and
// seeds t_treecode rows directly. It then loads a CategoryTree named for the root and checks both
// the in-memory nodes and the stored rows.
class TestCategory : public QObject
{
    Q_OBJECT
private slots:
    // Data rows for nextCode. Going by the rows, mode 1 asks for a sibling of base and mode 2 asks
    // for a child of base, where an empty base stands for the root.
    void nextCode_data();
    void nextCode();
    void loadBuildsTreeAndPaths();
    void misplacedRowsShownUnderRoot();
    void addSiblingAndChild();
    void addRefusesBadNames_data();
    void addRefusesBadNames();
    void fullLevelRefusesNewCategory();
    void renameConfinedToSubtree();
    void renameCaseOnlyStoresNothing();
    void renameFailureLeavesEveryPath();
    void deleteSubtree();
    void deleteAnsweredNoKeepsRows();
    void categoryFilterIsSubtreeOnly();

private:
    // Writes a category row straight into t_treecode with flag 'goodtype', bypassing
    // CategoryService. This lets tests set up states the service would refuse to create, such as
    // odd code lengths, orphans or a full level.
    static void insertNode(TestDatabase& tdb, const QString& code, const QString& name, const QString& path);
    static QString goodsType(TestDatabase& tdb, const QString& code);
    // Puts each good in both t_goods and DepotD (depot 'CGD1') with the same type path, so tests
    // can check that renames reach both tables.
    static void addGood(TestDatabase& tdb, const QString& code, const QString& type);
};

void TestCategory::insertNode(TestDatabase& tdb, const QString& code, const QString& name, const QString& path)
{
    // Because QVERIFY2 only returns from this helper, the calling test keeps running after a
    // failed insert, but Qt Test has already recorded the failure with the connection's error
    // text.
    QVERIFY2(tdb.connection().exec(QStringLiteral("insert into t_treecode (F_code,F_name,F_likecode,F_flag) values "
                                                  "(:c,:n,:p,'goodtype')"),
                 {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("p"), path}}),
        qPrintable(tdb.connection().errorString()));
}

void TestCategory::addGood(TestDatabase& tdb, const QString& code, const QString& type)
{
    // The code is bound to ":c" twice, so the good's name is its code.
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into t_goods (F_Code,F_Name,F_Type) values (:c,:c,:t)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("t"), type}}));
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into DepotD (F_Code,F_GoodCode,F_Type) values ('CGD1',:c,:t)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("t"), type}}));
}

QString TestCategory::goodsType(TestDatabase& tdb, const QString& code)
{
    return tdb.dataModule().GetSqlStr(
        QStringLiteral("select F_Type from t_goods where F_Code = :c"), {{QStringLiteral("c"), code}});
}

void TestCategory::nextCode_data()
{
    // Columns: the codes already stored, the code the new one is placed relative to, the mode, and
    // the code expected back, where an empty string means none is available.
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    // An empty table starts numbering at three digits: "001".
    QTest::newRow("first of empty tree") << QStringList() << QString() << 2 << QStringLiteral("001");
    QTest::newRow("next level 1") << QStringList {QStringLiteral("001"), QStringLiteral("002")} << QString() << 2
                                  << QStringLiteral("003");
    QTest::newRow("sibling of level 1") << QStringList {QStringLiteral("001"), QStringLiteral("002")}
                                        << QStringLiteral("001") << 1 << QStringLiteral("003");
    // A child code is the parent's code plus a three-digit part starting at 001, giving 002 + 001
    // = "002001".
    QTest::newRow("first child of 002") << QStringList {QStringLiteral("001"), QStringLiteral("002")}
                                        << QStringLiteral("002") << 2 << QStringLiteral("002001");
    // Only six-digit codes under prefix "002" count as siblings here: 001, 003 and 007. So the
    // result is 007 + 1 = "002008". The gap at 002 isn't filled, and the nine-digit "002007001" is
    // ignored.
    QTest::newRow("sibling after greatest") << QStringList {QStringLiteral("002"), QStringLiteral("002001"),
        QStringLiteral("002003"), QStringLiteral("002007"), QStringLiteral("002007001")}
                                            << QStringLiteral("002003") << 1 << QStringLiteral("002008");
    // The three-digit part is incremented numerically and kept zero-padded: 009 → 010.
    QTest::newRow("carry 009 to 010") << QStringList {QStringLiteral("002"), QStringLiteral("002009")}
                                      << QStringLiteral("002") << 2 << QStringLiteral("002010");
    // With 001 and 003 present, the result is greatest + 1 = "004", not the gap 002.
    QTest::newRow("deleted greatest reused")
        << QStringList {QStringLiteral("001"), QStringLiteral("003")} << QString() << 2 << QStringLiteral("004");
    // "0099" has four digits, so it isn't counted as a level-1 code, and 001 + 1 gives "002".
    QTest::newRow("misplaced length ignored")
        << QStringList {QStringLiteral("001"), QStringLiteral("0099")} << QString() << 2 << QStringLiteral("002");
    // Under 002 the last three-digit value, 999, is taken, so no code is returned and the reason
    // text must be set.
    QTest::newRow("999 taken") << QStringList {QStringLiteral("002"), QStringLiteral("002999")} << QStringLiteral("002")
                               << 2 << QString();
}

void TestCategory::nextCode()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, base);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    for (const QString& c : codes)
        insertNode(tdb, c, c, QStringLiteral("\\\\") + c);
    QString why;
    QCOMPARE(CategoryService::nextCode(base, CategoryTree::treeName(), mode, &why), expected);
    // The reason is checked only for the full case; for other rows its content isn't asserted.
    if (expected.isEmpty())
        QCOMPARE(why, CategoryService::fullText());
}

void TestCategory::loadBuildsTreeAndPaths()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    insertNode(tdb, QStringLiteral("001"), QStringLiteral("食品"), QStringLiteral("\\\\食品"));
    insertNode(tdb, QStringLiteral("001001"), QStringLiteral("水果"), QStringLiteral("\\\\食品\\水果"));
    insertNode(tdb, QStringLiteral("001001001"), QStringLiteral("苹果"), QStringLiteral("\\\\食品\\水果\\苹果"));
    insertNode(tdb, QStringLiteral("001002"), QStringLiteral("蔬菜"), QStringLiteral("\\\\食品\\蔬菜"));
    insertNode(tdb, QStringLiteral("002"), QStringLiteral("五金"), QStringLiteral("\\\\五金"));
    // The tree's root name becomes the name of node 0, a synthetic root with code "000" that isn't
    // stored in t_treecode.
    CategoryTree tree(QStringLiteral("商品类型"));
    QVERIFY(tree.load());
    QCOMPARE(tree.node(0).name, QStringLiteral("商品类型"));
    QCOMPARE(tree.node(0).code, QStringLiteral("000"));
    QCOMPARE(tree.node(0).children.size(), 2);
    const int food = tree.findCode(QStringLiteral("001"));
    const int apple = tree.findCode(QStringLiteral("001001001"));
    const int veg = tree.findCode(QStringLiteral("001002"));
    QCOMPARE(tree.node(food).children.size(), 2);
    QCOMPARE(tree.node(veg).parent, food);
    // Levels follow code length in steps of three digits, so the nine-digit apple code is at level
    // 3.
    QCOMPARE(tree.level(apple), 3);
    QCOMPARE(tree.node(apple).codeLength, 9);
    // Mode 1 returns the node's own full path, and mode 2 drops the last segment, giving the
    // parent's path.
    QCOMPARE(tree.path(apple, 1), QStringLiteral("\\\\食品\\水果\\苹果"));
    QCOMPARE(tree.path(apple, 2), QStringLiteral("\\\\食品\\水果"));
    QCOMPARE(tree.path(food, 1), QStringLiteral("\\\\食品"));
    // A child of the root gets the two-backslash prefix; deeper levels are joined with a single
    // backslash, as in the seeded paths.
    QCOMPARE(tree.childPath(0, QStringLiteral("新")), QStringLiteral("\\\\新"));
    // findPath returns every node index whose path matches, as a list; an empty path matches
    // nothing.
    QCOMPARE(tree.findPath(QStringLiteral("\\\\食品\\蔬菜")), QList<int> {veg});
    QVERIFY(tree.findPath(QString()).isEmpty());
    QVERIFY(!tree.node(apple).misplaced);
}

void TestCategory::misplacedRowsShownUnderRoot()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    insertNode(tdb, QStringLiteral("001"), QStringLiteral("食品"), QStringLiteral("\\\\食品"));
    // A four-digit code fits no level, so the loader hangs it under the root and flags it
    // misplaced.
    insertNode(tdb, QStringLiteral("0012"), QStringLiteral("坏长度"), QStringLiteral("\\\\坏长度"));
    // Code 005001 has no stored parent 005, so it also goes under the root, flagged misplaced.
    insertNode(tdb, QStringLiteral("005001"), QStringLiteral("孤儿"), QStringLiteral("\\\\旧\\孤儿"));
    insertNode(tdb, QStringLiteral("005001001"), QStringLiteral("孙"), QStringLiteral("\\\\旧\\孤儿\\孙"));
    CategoryTree tree(QStringLiteral("商品类型"));
    QVERIFY(tree.load());
    const int bad = tree.findCode(QStringLiteral("0012"));
    const int orphan = tree.findCode(QStringLiteral("005001"));
    const int grandchild = tree.findCode(QStringLiteral("005001001"));
    QVERIFY(bad > 0 && orphan > 0 && grandchild > 0);
    QCOMPARE(tree.node(bad).parent, 0);
    QVERIFY(tree.node(bad).misplaced);
    QCOMPARE(tree.node(orphan).parent, 0);
    QVERIFY(tree.node(orphan).misplaced);
    // Children of a misplaced node still attach to it by code prefix.
    QCOMPARE(tree.node(grandchild).parent, orphan);
    // The orphan's stored path is kept: goods under it stay findable.
    QCOMPARE(tree.path(orphan, 1), QStringLiteral("\\\\旧\\孤儿"));
    QCOMPARE(tree.path(grandchild, 1), QStringLiteral("\\\\旧\\孤儿\\孙"));

    ScriptedMessenger msg;
    // Adding under a misplaced node is refused (-1) with exactly one message, since its code can't
    // be extended safely.
    QCOMPARE(CategoryService::add(tree, bad, true, QStringLiteral("x")), -1);
    QCOMPARE(msg.count(), 1);
}

void TestCategory::addSiblingAndChild()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    // While this object lives it records each message instead of showing it, and tests read the
    // text, kind and count back from it.
    ScriptedMessenger msg;
    CategoryTree tree(QStringLiteral("商品类型"));
    QVERIFY(tree.load());
    // The root can have only children, so a sibling request is refused with a message of kind 0.
    QCOMPARE(CategoryService::add(tree, 0, false, QStringLiteral("食品")), -1);
    QCOMPARE(msg.lastText(), QStringLiteral("不能增加根节点的同类节点，该节点只能增加子节点！"));
    QCOMPARE(msg.lastKind(), 0);

    // The name is trimmed before it is stored and used in the path.
    const int food = CategoryService::add(tree, 0, true, QStringLiteral("  食品 "));
    QVERIFY(food > 0);
    QCOMPARE(tree.node(food).code, QStringLiteral("001"));
    QCOMPARE(tree.node(food).path, QStringLiteral("\\\\食品"));
    // A sibling of food stays at level 1 and takes the next three-digit code.
    const int tools = CategoryService::add(tree, food, false, QStringLiteral("五金"));
    QCOMPARE(tree.node(tools).code, QStringLiteral("002"));
    const int fruit = CategoryService::add(tree, food, true, QStringLiteral("水果"));
    QCOMPARE(tree.node(fruit).code, QStringLiteral("001001"));
    QCOMPARE(tree.node(fruit).path, QStringLiteral("\\\\食品\\水果"));
    // A sibling of fruit (001001) is a second child of food: "001002". Quotes in the name test
    // that it is stored as data, not spliced into SQL.
    const int quoted = CategoryService::add(tree, fruit, false, QStringLiteral("O'Neil \"特价\""));
    QCOMPARE(tree.node(quoted).code, QStringLiteral("001002"));

    // Reloading from the database shows that the quoted name, the path and the parent link
    // survived the round trip.
    CategoryTree again(QStringLiteral("商品类型"));
    QVERIFY(again.load());
    const int q = again.findCode(QStringLiteral("001002"));
    QVERIFY(q > 0);
    QCOMPARE(again.node(q).name, QStringLiteral("O'Neil \"特价\""));
    QCOMPARE(again.node(q).path, QStringLiteral("\\\\食品\\O'Neil \"特价\""));
    QCOMPARE(again.node(q).parent, again.findCode(QStringLiteral("001")));
}

void TestCategory::addRefusesBadNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("messages");
    // A blank name is refused silently; every other bad name gives exactly one message.
    QTest::newRow("blank") << QStringLiteral("   ") << 0;
    // Backslash is the path separator, so it can't appear in a name.
    QTest::newRow("backslash") << QStringLiteral("a\\b") << 1;
    QTest::newRow("same name as sibling") << QStringLiteral("食品") << 1;
    // A name is compared with its siblings regardless of case, so "ABC" clashes with the stored
    // "abc".
    QTest::newRow("same name other case") << QStringLiteral("ABC") << 1;
    // 300 copies of one character go past the allowed name length.
    QTest::newRow("too long") << QString(300, QChar(0x6C34)) << 1;
}

void TestCategory::addRefusesBadNames()
{
    QFETCH(QString, name);
    QFETCH(int, messages);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    insertNode(tdb, QStringLiteral("001"), QStringLiteral("食品"), QStringLiteral("\\\\食品"));
    insertNode(tdb, QStringLiteral("002"), QStringLiteral("abc"), QStringLiteral("\\\\abc"));
    ScriptedMessenger msg;
    CategoryTree tree(QStringLiteral("商品类型"));
    QVERIFY(tree.load());
    QCOMPARE(CategoryService::add(tree, 0, true, name), -1);
    QCOMPARE(msg.count(), messages);
    // The two seeded rows are the only ones left, so nothing was written for any refused name.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_treecode")), qint64(2));
}

void TestCategory::fullLevelRefusesNewCategory()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    insertNode(tdb, QStringLiteral("001"), QStringLiteral("食品"), QStringLiteral("\\\\食品"));
    insertNode(tdb, QStringLiteral("001999"), QStringLiteral("末"), QStringLiteral("\\\\食品\\末"));
    ScriptedMessenger msg;
    CategoryTree tree(QStringLiteral("商品类型"));
    QVERIFY(tree.load());
    // With 001999 present, food has no free child code left, so the add fails with the full-level
    // text.
    QCOMPARE(CategoryService::add(tree, tree.findCode(QStringLiteral("001")), true, QStringLiteral("新")), -1);
    QCOMPARE(msg.lastText(), CategoryService::fullText());
    // A sibling of 001999 draws on the same full level. The count below proves that the value
    // didn't wrap to 001000.
    QCOMPARE(CategoryService::add(tree, tree.findCode(QStringLiteral("001999")), false, QStringLiteral("新")), -1);
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_treecode where F_code = '001000'")),
        qint64(0));
}

void TestCategory::renameConfinedToSubtree()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    insertNode(tdb, QStringLiteral("001"), QStringLiteral("食品"), QStringLiteral("\\\\食品"));
    insertNode(tdb, QStringLiteral("001001"), QStringLiteral("水果"), QStringLiteral("\\\\食品\\水果"));
    insertNode(tdb, QStringLiteral("001001001"), QStringLiteral("苹果"), QStringLiteral("\\\\食品\\水果\\苹果"));
    // These rows are decoys: 002's name begins with the same text as 001, and 002001 has 001's
    // name under another parent. Neither may change.
    insertNode(tdb, QStringLiteral("002"), QStringLiteral("食品饮料"), QStringLiteral("\\\\食品饮料"));
    insertNode(tdb, QStringLiteral("002001"), QStringLiteral("食品"), QStringLiteral("\\\\食品饮料\\食品"));
    addGood(tdb, QStringLiteral("G1"), QStringLiteral("\\\\食品"));
    addGood(tdb, QStringLiteral("G2"), QStringLiteral("\\\\食品\\水果\\苹果"));
    addGood(tdb, QStringLiteral("G3"), QStringLiteral("\\\\食品饮料"));
    addGood(tdb, QStringLiteral("G4"), QStringLiteral("\\\\食品饮料\\食品"));
    // This path is the old path followed by '%', the SQL LIKE wildcard; the test expects it
    // untouched.
    addGood(tdb, QStringLiteral("G5"), QStringLiteral("\\\\食品%"));

    ScriptedMessenger msg;
    CategoryTree tree(QStringLiteral("商品类型"));
    QVERIFY(tree.load());
    const int food = tree.findCode(QStringLiteral("001"));
    // Renaming rewrites the stored path prefix of the node's subtree in t_treecode, t_goods and
    // DepotD; a success gives no message.
    QCOMPARE(CategoryService::rename(tree, food, QStringLiteral("粮油")), CategoryService::Renamed);
    QCOMPARE(msg.count(), 0);

    QCOMPARE(goodsType(tdb, QStringLiteral("G1")), QStringLiteral("\\\\粮油"));
    QCOMPARE(goodsType(tdb, QStringLiteral("G2")), QStringLiteral("\\\\粮油\\水果\\苹果"));
    QCOMPARE(goodsType(tdb, QStringLiteral("G3")), QStringLiteral("\\\\食品饮料"));
    QCOMPARE(goodsType(tdb, QStringLiteral("G4")), QStringLiteral("\\\\食品饮料\\食品"));
    QCOMPARE(goodsType(tdb, QStringLiteral("G5")), QStringLiteral("\\\\食品%"));
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Type from DepotD where F_GoodCode = 'G2'")),
        QStringLiteral("\\\\粮油\\水果\\苹果"));
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Type from DepotD where F_GoodCode = 'G3'")),
        QStringLiteral("\\\\食品饮料"));

    CategoryTree again(QStringLiteral("商品类型"));
    QVERIFY(again.load());
    QCOMPARE(again.node(again.findCode(QStringLiteral("001"))).name, QStringLiteral("粮油"));
    QCOMPARE(again.node(again.findCode(QStringLiteral("001001001"))).path, QStringLiteral("\\\\粮油\\水果\\苹果"));
    QCOMPARE(again.node(again.findCode(QStringLiteral("002001"))).path, QStringLiteral("\\\\食品饮料\\食品"));
    // The loaded tree took the same change, so later additions build on it.
    QCOMPARE(tree.node(tree.findCode(QStringLiteral("001001"))).path, QStringLiteral("\\\\粮油\\水果"));
}

void TestCategory::renameCaseOnlyStoresNothing()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    insertNode(tdb, QStringLiteral("001"), QStringLiteral("abc"), QStringLiteral("\\\\abc"));
    addGood(tdb, QStringLiteral("G1"), QStringLiteral("\\\\abc"));
    CategoryTree tree(QStringLiteral("商品类型"));
    QVERIFY(tree.load());
    // A rename that changes only letter case returns Unchanged and writes nothing. Index 1 is the
    // only stored row, since node 0 is the root.
    QCOMPARE(CategoryService::rename(tree, 1, QStringLiteral("ABC")), CategoryService::Unchanged);
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_name from t_treecode")), QStringLiteral("abc"));
    QCOMPARE(goodsType(tdb, QStringLiteral("G1")), QStringLiteral("\\\\abc"));
    QCOMPARE(tree.node(1).name, QStringLiteral("abc"));
}

void TestCategory::renameFailureLeavesEveryPath()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    insertNode(tdb, QStringLiteral("001"), QStringLiteral("食品"), QStringLiteral("\\\\食品"));
    insertNode(tdb, QStringLiteral("001001"), QStringLiteral("水果"), QStringLiteral("\\\\食品\\水果"));
    addGood(tdb, QStringLiteral("G1"), QStringLiteral("\\\\食品\\水果"));
    // The tree rows are written last: make that step fail.
    QSqlQuery q(tdb.connection().db());
    // The injected failure needs a plpgsql trigger function on PostgreSQL; the other backend uses
    // SQLite trigger syntax with RAISE(ABORT).
    if (tdb.isPostgres()) {
        QVERIFY2(q.exec(QStringLiteral("CREATE FUNCTION kelmora_fail() RETURNS trigger AS $f$ BEGIN RAISE EXCEPTION "
                                       "'injected'; END $f$ LANGUAGE plpgsql")),
            qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER kelmora_fail BEFORE UPDATE ON t_treecode FOR EACH ROW EXECUTE "
                                      "FUNCTION kelmora_fail()")));
    } else {
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER kelmora_fail BEFORE UPDATE ON t_treecode BEGIN SELECT "
                                      "RAISE(ABORT, 'injected'); END")));
    }
    ScriptedMessenger msg;
    CategoryTree tree(QStringLiteral("商品类型"));
    QVERIFY(tree.load());
    // The trigger makes the t_treecode update fail, so rename returns Failed with a message of
    // kind 3.
    QCOMPARE(CategoryService::rename(tree, tree.findCode(QStringLiteral("001")), QStringLiteral("粮油")),
        CategoryService::Failed);
    QCOMPARE(msg.lastKind(), 3);
    // The goods and DepotD paths keep their old values even though those tables were updated
    // before the tree rows, so the rename's writes are undone together.
    QCOMPARE(goodsType(tdb, QStringLiteral("G1")), QStringLiteral("\\\\食品\\水果"));
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Type from DepotD where F_GoodCode = 'G1'")),
        QStringLiteral("\\\\食品\\水果"));
    // On failure the in-memory tree keeps the old name as well.
    QCOMPARE(tree.node(tree.findCode(QStringLiteral("001"))).name, QStringLiteral("食品"));
}

void TestCategory::deleteSubtree()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    insertNode(tdb, QStringLiteral("001"), QStringLiteral("食品"), QStringLiteral("\\\\食品"));
    insertNode(tdb, QStringLiteral("002"), QStringLiteral("五金"), QStringLiteral("\\\\五金"));
    insertNode(tdb, QStringLiteral("002001"), QStringLiteral("工具"), QStringLiteral("\\\\五金\\工具"));
    insertNode(tdb, QStringLiteral("002001001"), QStringLiteral("扳手"), QStringLiteral("\\\\五金\\工具\\扳手"));
    insertNode(tdb, QStringLiteral("003"), QStringLiteral("办公"), QStringLiteral("\\\\办公"));
    addGood(tdb, QStringLiteral("G1"), QStringLiteral("\\\\五金\\工具"));
    ScriptedMessenger msg;
    // Every question is answered Yes, so the delete prompts go through without scripting each
    // answer.
    msg.setDefaultAnswer(Messenger::Yes);
    CategoryTree tree(QStringLiteral("商品类型"));
    QVERIFY(tree.load());
    // The root can't be deleted; the refusal message is checked below.
    QVERIFY(!CategoryService::remove(tree, 0));
    QCOMPARE(msg.lastText(), QStringLiteral("不能删除根节点！"));
    const int tools = tree.findCode(QStringLiteral("002"));
    // A node with children asks a subtree-wide question; on Yes, 002 and all codes starting with
    // 002 are removed from the table and from the tree.
    QVERIFY(CategoryService::remove(tree, tools));
    QCOMPARE(msg.lastText(), QStringLiteral("此节点包含有子节点，真的要删除所有的子节点吗？"));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_treecode where F_code like '002%'")),
        qint64(0));
    // Only 001 and 003 remain; the root has no row.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_treecode")), qint64(2));
    QCOMPARE(tree.findCode(QStringLiteral("002001001")), -1);
    QCOMPARE(tree.node(0).children.size(), 2);
    // Goods keep the path of a deleted category.
    QCOMPARE(goodsType(tdb, QStringLiteral("G1")), QStringLiteral("\\\\五金\\工具"));
    // A node without children gets a different question that names its code followed by its name.
    QVERIFY(CategoryService::remove(tree, tree.findCode(QStringLiteral("003"))));
    QCOMPARE(msg.lastText(), QStringLiteral("真的要删除当前节点 “003办公” 吗？"));
}

void TestCategory::deleteAnsweredNoKeepsRows()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    insertNode(tdb, QStringLiteral("001"), QStringLiteral("食品"), QStringLiteral("\\\\食品"));
    ScriptedMessenger msg;
    // Only the next question is answered No.
    msg.setNextAnswer(Messenger::No);
    CategoryTree tree(QStringLiteral("商品类型"));
    QVERIFY(tree.load());
    // Declining returns false and leaves both the row and the loaded node in place.
    QVERIFY(!CategoryService::remove(tree, 1));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_treecode")), qint64(1));
    QCOMPARE(tree.findCode(QStringLiteral("001")), 1);
}

void TestCategory::categoryFilterIsSubtreeOnly()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    addGood(tdb, QStringLiteral("G1"), QStringLiteral("\\\\食品"));
    addGood(tdb, QStringLiteral("G2"), QStringLiteral("\\\\食品\\水果"));
    addGood(tdb, QStringLiteral("G3"), QStringLiteral("\\\\食品饮料"));
    addGood(tdb, QStringLiteral("G4"), QStringLiteral("\\\\五金"));
    GoodsFilter f;
    f.categoryPath = QStringLiteral("\\\\食品");
    SqlParams p;
    QSqlQuery q(tdb.connection().db());
    // searchSql returns the SQL text and fills p with its bound values; OpenQry runs the two
    // together.
    QVERIFY(tdb.dataModule().OpenQry(q, GoodsService::searchSql(f, p), p));
    QStringList codes;
    while (q.next())
        codes << q.value(QStringLiteral("F_Code")).toString();
    // G3's path only begins with the same text as the filter path and isn't in the subtree, so
    // only the category itself (G1) and its descendant (G2) match.
    QCOMPARE(codes, (QStringList {QStringLiteral("G1"), QStringLiteral("G2")}));
}

// A Gui-less test main is enough: messages go through ScriptedMessenger, not dialogs.
QTEST_GUILESS_MAIN(TestCategory)
#include "tst_category.moc"
