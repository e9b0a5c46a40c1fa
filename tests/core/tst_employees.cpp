// kelmora-test: pg
#include "app/messenger.h"
#include "masterdata/employeepicture.h"
#include "masterdata/employeeservice.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
// Builds the expected lists of the data rows from UTF-8 C strings, so Chinese literals convert
// correctly.
QStringList empTexts(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}
} // namespace

class TestEmployees : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts as the admin session, and cleanup resets it so one test's session cannot
    // leak into the next.
    void init() { Session::current() = TestSession::admin(); }
    void cleanup() { Session::current() = Session(); }
    void pictureKind_data();
    void pictureKind();
    void pictureFormat_data();
    void pictureFormat();
    void saveRules_data();
    void saveRules();
    void editKeepsCodeAndWritesFields();
    void pictureBytesStored_data();
    void pictureBytesStored();
    void untouchedPictureKept();
    void pictureClearedAndReplaced();
    void saveNeedsEmployeeRight();
    void deleteKeepsNames();
    void deleteNeedsTheList();
    void listFilter_data();
    void listFilter();
    void choices();

private:
    static void seedEmployees(TestDatabase& tdb);
    static QStringList codes(TestDatabase& tdb, const QString& sql, const SqlParams& p);
    static EmployeeRecord stored(TestDatabase& tdb, const QString& code);
};

// Four rows, each an edge case: a name with a doubled quote (stored with a single quote), a remark
// holding a percent sign, F_Flag as 0, NULL and 1, and a code and name holding underscores with
// the other columns NULL. listFilter shows that flag 1 (E03) counts as having left, while NULL
// counts as active.
void TestEmployees::seedEmployees(TestDatabase& tdb)
{
    QVERIFY(tdb.connection().exec(
        QStringLiteral("insert into t_employee (F_Code, F_Name, F_Sex, F_dept, F_duty, F_phone, F_Mem, F_Flag) values "
                       "('E01', '张伟', '男', '销售部', '经理', '0571-1', '', 0), "
                       "('E02', 'O''Brien', '男', '采购部', '业务员', '', '外籍 50%', NULL), "
                       "('E03', '王芳', '女', '销售部', '业务员', '', '已离职', 1), "
                       "('F_1', '李_强', NULL, NULL, NULL, NULL, NULL, 0)")));
}

// A failed query returns the single entry "<error>", not an empty list, so it cannot accidentally
// equal rows that expect no match.
QStringList TestEmployees::codes(TestDatabase& tdb, const QString& sql, const SqlParams& p)
{
    QSqlQuery q(tdb.connection().db());
    if (!tdb.dataModule().OpenQry(q, sql, p))
        return {QStringLiteral("<error>")};
    QStringList out;
    while (q.next())
        out << q.value(QStringLiteral("F_Code")).toString();
    return out;
}

// Returns a default-constructed record when the code is not found, so callers see an empty id and
// fields rather than a crash.
EmployeeRecord TestEmployees::stored(TestDatabase& tdb, const QString& code)
{
    QSqlQuery q(tdb.connection().db());
    if (!tdb.dataModule().OpenQry(
            q, QStringLiteral("select * from t_employee where F_Code = :c"), {{QStringLiteral("c"), code}})
        || !q.next())
        return EmployeeRecord();
    return EmployeeRecord::fromRecord(q.record());
}

void TestEmployees::pictureKind_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    // kindOf judges only the extension of the last path component, ignoring case: bmp gives 1, jpg
    // or jpeg gives 2, gif gives 3, and anything else gives 0. A bare "jpg" or a folder named like
    // a picture gives 0.
    QTest::newRow("bmp") << "a.bmp" << 1;
    QTest::newRow("BMP upper") << "/x/A.BMP" << 1;
    QTest::newRow("jpg") << "photo.jpg" << 2;
    QTest::newRow("jpeg mixed case") << "C:\\pics\\photo.JpEg" << 2;
    QTest::newRow("gif") << "a.gif" << 3;
    QTest::newRow("png") << "a.png" << 0;
    QTest::newRow("no extension") << "jpg" << 0;
    QTest::newRow("folder looks like one") << "/x.bmp/photo" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestEmployees::pictureKind()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    QCOMPARE(EmployeePicture::kindOf(path), kind);
}

void TestEmployees::pictureFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");
    // formatOf judges the leading bytes, not a name. A bare two-byte "BM" gives nothing while the
    // same start with 40 more bytes counts, so enough bytes must follow the signature. png is
    // recognised here even though kindOf gives it 0.
    QTest::newRow("bitmap") << QByteArray("BM").append(40, '\0') << "bmp";
    QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) << "jpg";
    QTest::newRow("gif89") << QByteArray("GIF89a\x01\x00", 8) << "gif";
    QTest::newRow("gif87") << QByteArray("GIF87a\x01\x00", 8) << "gif";
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\n\0\0", 10) << "png";
    QTest::newRow("text") << QByteArray("hello, not a picture") << "";
    QTest::newRow("just BM") << QByteArray("BM") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestEmployees::pictureFormat()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);
    QCOMPARE(EmployeePicture::formatOf(bytes), format);
}

void TestEmployees::saveRules_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    // The code is trimmed before it is checked, so blank and empty codes are refused alike, and "
    // E03 " collides with E03 even though that employee has left. The duplicate check is
    // case-sensitive ("e01" is accepted). A blank name is saved as empty, and quotes and
    // backslashes are stored as typed.
    QTest::newRow("blank code") << " "
                                << "n" << false << "当前员工编号不能为空！";
    QTest::newRow("empty code") << ""
                                << "n" << false << "当前员工编号不能为空！";
    QTest::newRow("duplicate") << "E01"
                               << "n" << false << "员工编号重复，请重新输入！";
    QTest::newRow("duplicate after trimming") << " E03 "
                                              << "n" << false << "员工编号重复，请重新输入！";
    QTest::newRow("blank name saved") << "E09"
                                      << "  " << true << "";
    QTest::newRow("quotes and backslash kept") << "E'10\\"
                                               << "D'Arcy \\ 李" << true << "";
    QTest::newRow("differs only in case") << "e01"
                                          << "n" << true << "";
    QTest::newRow("control character in the code") << "E\x07"
                                                   << "n" << false << "编码含有不允许的控制字符（U+0007）！";
}

void TestEmployees::saveRules()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedEmployees(tdb);
    ScriptedMessenger msg;
    EmployeeRecord e;
    e.code = code;
    e.name = name;
    EmployeeService::Field bad = EmployeeService::NoField;
    QCOMPARE(EmployeeService::save(e, &bad), ok);
    QCOMPARE(msg.lastText(), message);
    // Four rows are seeded, so five means the record was inserted and four means a refusal wrote
    // nothing.
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_employee")), qint64(ok ? 5 : 4));
    if (!ok) {
        // Every refusing row concerns the code, so bad must point at CodeField.
        QCOMPARE(bad, EmployeeService::CodeField);
        // What the value rule refuses is an error; the other refusals inform.
        QCOMPARE(msg.lastKind(),
            int(message.contains(QStringLiteral("控制字符")) ? Messenger::Error : Messenger::Information));
        return;
    }
    // On insert save fills e.id. Finding the record under the trimmed code proves the code was
    // stored trimmed.
    QVERIFY(e.id > 0);
    const EmployeeRecord back = stored(tdb, code.trimmed());
    QCOMPARE(back.id, e.id);
    QCOMPARE(back.name, name.trimmed());
    QVERIFY(back.image.isEmpty());
}

void TestEmployees::editKeepsCodeAndWritesFields()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedEmployees(tdb);
    ScriptedMessenger msg;
    EmployeeRecord e = stored(tdb, QStringLiteral("E02"));
    QCOMPARE(e.name, QStringLiteral("O'Brien"));
    QCOMPARE(e.mem, QStringLiteral("外籍 50%"));
    QVERIFY(!e.flag);
    // Changing the code of a stored record is ignored rather than checked, so E01 raises no
    // duplicate message and E01's own row keeps its name.
    e.code = QStringLiteral("E01"); // the code of a stored employee never changes: no duplicate either
    e.name = QStringLiteral(" 欧布莱恩 ");
    e.sex = QStringLiteral(" 女 ");
    e.dept = QStringLiteral(" 仓储部 ");
    e.duty = QStringLiteral(" 仓管员 ");
    e.phone = QStringLiteral(" 138 ");
    // Every field except the remarks is trimmed on save; the remarks keep their surrounding spaces
    // and the newline.
    e.mem = QStringLiteral("  两行\n备注  ");
    e.flag = true;
    QVERIFY(EmployeeService::save(e));
    QCOMPARE(msg.count(), 0);
    const EmployeeRecord back = stored(tdb, QStringLiteral("E02"));
    QCOMPARE(back.id, e.id);
    QCOMPARE(back.name, QStringLiteral("欧布莱恩"));
    QCOMPARE(back.sex, QStringLiteral("女"));
    QCOMPARE(back.dept, QStringLiteral("仓储部"));
    QCOMPARE(back.duty, QStringLiteral("仓管员"));
    QCOMPARE(back.phone, QStringLiteral("138"));
    QCOMPARE(back.mem, QStringLiteral("  两行\n备注  ")); // remarks as typed
    QVERIFY(back.flag);
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Name from t_employee where F_Code = 'E01'")),
        QStringLiteral("张伟"));

    // Deleted meanwhile at another workstation: refused, nothing written.
    QVERIFY(tdb.connection().exec(QStringLiteral("delete from t_employee where F_Code = 'E02'")));
    e.name = QStringLiteral("幽灵");
    QVERIFY(!EmployeeService::save(e));
    QCOMPARE(msg.lastKind(), int(Messenger::Warning));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_employee")), qint64(3));
}

void TestEmployees::pictureBytesStored_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");
    // Every byte value, NUL and high bytes included, behind each signature.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // Full paths from either platform go in, but only fileNamePart of the path is stored. An
    // unknown extension still has its bytes stored.
    QTest::newRow("bmp") << "/home/op/pics/photo.bmp" << QByteArray("BM").append(all);
    QTest::newRow("jpeg") << "photo.JPG" << QByteArray("\xFF\xD8\xFF\xE0", 4).append(all).append(all);
    QTest::newRow("gif") << "C:\\照片\\张伟.gif" << QByteArray("GIF89a").append(all);
    QTest::newRow("unknown extension") << "/tmp/photo.dat" << QByteArray("\x89PNG\r\n\x1A\n", 8).append(all);
}

void TestEmployees::pictureBytesStored()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    EmployeeRecord e;
    e.code = QStringLiteral("P1");
    e.imagePath = path;
    e.image = bytes;
    QVERIFY(EmployeeService::save(e));
    EmployeeRecord back = stored(tdb, QStringLiteral("P1"));
    QCOMPARE(back.image, bytes);
    QCOMPARE(back.imagePath, EmployeePicture::fileNamePart(path));
    QVERIFY(!back.imagePath.contains(QLatin1Char('/')) && !back.imagePath.contains(QLatin1Char('\\')));

    // The same bytes written again through an update stay exact too.
    back.imagePath = path;
    back.imageChanged = true;
    QVERIFY(EmployeeService::save(back));
    QCOMPARE(stored(tdb, QStringLiteral("P1")).image, bytes);
    QCOMPARE(msg.count(), 0);
}

void TestEmployees::untouchedPictureKept()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    // The explicit length 9 is needed because the literal holds a NUL, where the one-argument
    // constructor would stop.
    const QByteArray original = QByteArray("GIF89a\x00\x01\xFF", 9);
    // Stored under a name whose extension tells nothing: still kept.
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into t_employee (F_Code, F_Name, F_imagePath, F_EmpImage) "
                                                 "values ('E1', '甲', 'photo', :img)"),
        {{QStringLiteral("img"), original}}));
    EmployeeRecord e = stored(tdb, QStringLiteral("E1"));
    QCOMPARE(e.image, original);
    // What the caller holds is stale: another workstation changed the picture.
    const QByteArray newer = QByteArray("BM").append(30, '\x7F');
    QVERIFY(tdb.connection().exec(
        QStringLiteral("update t_employee set F_EmpImage = :img, F_imagePath = 'new.bmp' where F_Code = 'E1'"),
        {{QStringLiteral("img"), newer}}));
    e.name = QStringLiteral("甲二");
    // With imageChanged false, save writes the other fields but not the picture columns, so the
    // newer picture written behind the caller's back survives.
    e.image.clear(); // not touched: what the record holds does not matter
    QVERIFY(EmployeeService::save(e));
    const EmployeeRecord back = stored(tdb, QStringLiteral("E1"));
    QCOMPARE(back.name, QStringLiteral("甲二"));
    QCOMPARE(back.image, newer);
    QCOMPARE(back.imagePath, QStringLiteral("new.bmp"));
}

void TestEmployees::pictureClearedAndReplaced()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    EmployeeRecord e;
    e.code = QStringLiteral("E1");
    e.imagePath = QStringLiteral("/p/a.jpg");
    e.image = QByteArray("\xFF\xD8\xFF\x01", 4);
    QVERIFY(EmployeeService::save(e));
    // Clearing both picture fields with imageChanged set stores an empty path and a NULL blob.
    e.imagePath.clear();
    e.image.clear();
    e.imageChanged = true;
    QVERIFY(EmployeeService::save(e));
    QSqlQuery q(tdb.connection().db());
    QVERIFY(q.exec(QStringLiteral("select F_imagePath, F_EmpImage from t_employee where F_Code = 'E1'")) && q.next());
    QCOMPARE(q.value(0).toString(), QString());
    QVERIFY(q.value(1).isNull());
    q.finish();
    // A successful save resets imageChanged, so a later save of the same record will not rewrite
    // the picture.
    QVERIFY(!e.imageChanged);
}

void TestEmployees::saveNeedsEmployeeRight()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedEmployees(tdb);
    ScriptedMessenger msg;
    Session clerk;
    clerk.operCode = QStringLiteral("001");
    clerk.rYGedit = false;
    clerk.rKHedit = clerk.rHPedit = true;
    // An explicit context lets this test use its own session instead of the admin session set in
    // init. Without rYGedit the save is Forbidden and the stored name stays unchanged.
    const ServiceContext ctx {&tdb.dataModule(), &clerk, nullptr};
    EmployeeRecord e = stored(tdb, QStringLiteral("E01"));
    e.name = QStringLiteral("改名");
    EmployeeService::Field bad = EmployeeService::NoField;
    QVERIFY(!EmployeeService::save(e, &bad, ctx));
    QCOMPARE(bad, EmployeeService::Forbidden);
    QCOMPARE(msg.lastText(), QStringLiteral("您没有编辑员工资料的权限！"));
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Name from t_employee where F_Code = 'E01'")),
        QStringLiteral("张伟"));
    clerk.rYGedit = true;
    QVERIFY(EmployeeService::save(e, &bad, ctx));
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Name from t_employee where F_Code = 'E01'")),
        QStringLiteral("改名"));
}

void TestEmployees::deleteKeepsNames()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedEmployees(tdb);
    ScriptedMessenger msg;
    // The client and the DepotM row refer to the employee by name. Removing the employee deletes
    // only its own row and leaves those names in place.
    QVERIFY(tdb.connection().exec(QStringLiteral(
        "insert into t_client (F_Code, F_Name, F_empName, F_operFlag) values ('K1', '华联', '张伟', 1)")));
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into DepotM (F_Code, F_EmpName) values ('XSD1', '张伟')")));
    const qint64 id = stored(tdb, QStringLiteral("E01")).id;
    QCOMPARE(EmployeeService::remove(id), ServiceResult::Done);
    QCOMPARE(msg.count(), 0);
    QCOMPARE(
        tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_employee where F_Code = 'E01'")), qint64(0));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_employee")), qint64(3));
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_empName from t_client")), QStringLiteral("张伟"));
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_EmpName from DepotM")), QStringLiteral("张伟"));
    // The question quotes the name inside the prompt text.
    QCOMPARE(
        EmployeeService::deleteQuestion(QStringLiteral("张伟")), QStringLiteral("真的要删除员工 \"张伟\" 的资料吗？"));
}

void TestEmployees::deleteNeedsTheList()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedEmployees(tdb);
    Connection& c = tdb.connection();
    // The role '01' first holds only permission code '202'. Even with rYGedit and rDel set, remove
    // is Forbidden until '201' is added for the clerk's partCode, so the role's permission rows
    // are checked besides the session flags.
    QVERIFY(c.exec(QStringLiteral("insert into PartList (F_Code, F_Name, F_Flag) values ('01', '仓管', 0)")));
    QVERIFY(c.exec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('01', '202')")));
    ScriptedMessenger msg;
    Session clerk;
    clerk.operCode = QStringLiteral("001");
    clerk.partCode = QStringLiteral("01");
    clerk.rYGedit = clerk.rDel = true;
    const ServiceContext ctx {&tdb.dataModule(), &clerk, nullptr};
    const qint64 id = stored(tdb, QStringLiteral("E01")).id;
    QCOMPARE(EmployeeService::remove(id, ctx), ServiceResult::Forbidden);
    QCOMPARE(msg.lastText(), QStringLiteral("您没有使用“员工档案管理”的权限！"));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_employee")), qint64(4));
    QVERIFY(c.exec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('01', '201')")));
    QCOMPARE(EmployeeService::remove(id, ctx), ServiceResult::Done);
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_employee")), qint64(3));
}

void TestEmployees::listFilter_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("includeLeft");
    QTest::addColumn<QStringList>("expected");
    // item picks the column to filter: -1 none, 0 the code from its start, 1 the name anywhere, 2
    // sex, 3 department, 4 duty, 5 remarks anywhere. The text is trimmed (" E0 " matches). An
    // empty value matches every row, NULL columns included. Underscore, percent and quote are
    // matched literally, and without includeLeft E03 is dropped.
    QTest::newRow("all active") << -1 << "" << false << empTexts({"E01", "E02", "F_1"});
    QTest::newRow("with those who left") << -1 << "" << true << empTexts({"E01", "E02", "E03", "F_1"});
    QTest::newRow("code from start") << 0 << " E0 " << false << empTexts({"E01", "E02"});
    QTest::newRow("code not inside") << 0 << "01" << true << QStringList();
    QTest::newRow("empty value matches all, NULLs too") << 3 << "" << false << empTexts({"E01", "E02", "F_1"});
    QTest::newRow("name anywhere") << 1 << "伟" << false << empTexts({"E01"});
    QTest::newRow("quote in name") << 1 << "O'B" << false << empTexts({"E02"});
    QTest::newRow("lone quote") << 1 << "'" << true << empTexts({"E02"});
    QTest::newRow("underscore literal in code") << 0 << "F_" << false << empTexts({"F_1"});
    QTest::newRow("underscore literal in name") << 1 << "_" << false << empTexts({"F_1"});
    QTest::newRow("percent literal") << 5 << "50%" << false << empTexts({"E02"});
    QTest::newRow("sex") << 2 << "女" << true << empTexts({"E03"});
    QTest::newRow("department") << 3 << "销售部" << true << empTexts({"E01", "E03"});
    QTest::newRow("duty") << 4 << "业务员" << false << empTexts({"E02"});
    QTest::newRow("remarks anywhere") << 5 << "离" << true << empTexts({"E03"});
    // A typed SQL fragment is only a value to search for, so it matches no name.
    QTest::newRow("injection attempt") << 1 << "' or 1=1 --" << true << QStringList();
}

void TestEmployees::listFilter()
{
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(bool, includeLeft);
    QFETCH(QStringList, expected);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedEmployees(tdb);
    SqlParams p;
    // Building the statement again with "x" must give the same text, which shows that the typed
    // value lives only in the bound parameters p.
    const QString sql = EmployeeService::listSql(item, text, includeLeft, p);
    // The value is bound: the statement text is the same whatever was typed.
    SqlParams other;
    QCOMPARE(EmployeeService::listSql(item, QStringLiteral("x"), includeLeft, other), sql);
    QCOMPARE(codes(tdb, sql, p), expected);
}

void TestEmployees::choices()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seedEmployees(tdb);
    QVERIFY(tdb.connection().exec(QStringLiteral("insert into t_code (F_Name, F_type) values ('财务部', 'department'), "
                                                 "('', 'department'), ('出纳', 'empduty'), ('批发', 'clttype')")));
    // The exact lists, order included, come from the distinct values held in t_employee. 财务部
    // exists only in t_code and is not offered, and searching by name offers no choices.
    QCOMPARE(EmployeeService::searchChoices(EmployeeService::BySex), (empTexts({"男", "女"})));
    QCOMPARE(EmployeeService::searchChoices(EmployeeService::ByDept), (empTexts({"采购部", "销售部"})));
    QCOMPARE(EmployeeService::searchChoices(EmployeeService::ByDuty), (empTexts({"业务员", "经理"})));
    QVERIFY(EmployeeService::searchChoices(EmployeeService::ByName).isEmpty());
    // departments and duties read t_code by type: 'department' rows without the empty name,
    // 'empduty' rows only, so a 'clttype' entry or a department never turns up in the wrong list.
    QVERIFY(EmployeeService::departments().contains(QStringLiteral("财务部")));
    QVERIFY(!EmployeeService::departments().contains(QString()));
    QVERIFY(!EmployeeService::departments().contains(QStringLiteral("批发")));
    QVERIFY(EmployeeService::duties().contains(QStringLiteral("出纳")));
    QVERIFY(!EmployeeService::duties().contains(QStringLiteral("财务部")));
}

QTEST_GUILESS_MAIN(TestEmployees)
#include "tst_employees.moc"
