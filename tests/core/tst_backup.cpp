// kelmora-test: pg
#include "app/clock.h"
#include "app/inifile.h"
#include "app/messenger.h"
#include "app/password.h"
#include "app/rights.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "cli/cliapp.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/privatefiles.h"
#include "data/schema.h"
#include "maintenance/adminconfirm.h"
#include "maintenance/backupengine.h"
#include "maintenance/backupservice.h"
#include "maintenance/restoreengine.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace {
// 201's role R1 holds backup and restore (104) and the stock zeroing (105);
// 202 has the personal settings right and role R2, which holds neither.
void addBackupOperators()
{
    // Each insert uses ExecSql with named parameters; passwords are stored through SavePass, not
    // as typed.
    QVERIFY(dm().ExecSql(QStringLiteral("insert into PartList (F_Code, F_Name, F_Flag) values ('R1', '管理', 0), "
                                        "('R2', '开单', 0)")));
    QVERIFY(dm().ExecSql(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('R1', '104'), "
                                        "('R1', '105'), ('R2', '301')")));
    // 202 gets F_set 1, matching the rSet that backupOperatorSession gives role R2.
    QVERIFY(dm().ExecSql(QStringLiteral("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Flag, F_set) "
                                        "values ('201', '操作员201', :p, 'R1', 0, 0), "
                                        "('202', '操作员202', :q, 'R2', 0, 1)"),
        {{QStringLiteral("p"), SavePass(QStringLiteral("s3cret"))},
            {QStringLiteral("q"), SavePass(QStringLiteral("plain"))}}));
}

// Every row of every table, as text, rows sorted: what a restore must give back exactly.
QString backupAllRows(Connection& c)
{
    // Each table gives a header line "== name (count)" followed by its rows; a table that cannot
    // be read yields an error string, which then fails any comparison.
    QStringList out;
    for (const Schema::Table& t : Schema::tables()) {
        // The log records the backup, the restore and refusals themselves.
        if (t.temporary || t.name == QLatin1String("t_operlog"))
            continue;
        QSqlQuery q(c.db());
        // A query error returns at once, so no partial snapshot can compare equal.
        if (!q.exec(QStringLiteral("select * from ") + t.name))
            return QStringLiteral("error in %1: %2").arg(t.name, q.lastError().text());
        QStringList rows;
        while (q.next()) {
            QStringList row;
            // Columns are joined with '|', NULL becomes "<null>" and byte arrays become hex, so a
            // row of 1, NULL and the single byte 0x0a reads "1|<null>|0a".
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                row << (v.isNull()                            ? QStringLiteral("<null>")
                        : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                              : v.toString());
            }
            rows << row.join(QLatin1Char('|'));
        }
        // Rows are sorted, so a restore that gives rows back in another order still compares
        // equal.
        std::sort(rows.begin(), rows.end());
        out << QStringLiteral("== %1 (%2)").arg(t.name).arg(rows.size()) << rows;
    }
    return out.join(QLatin1Char('\n'));
}

// Documents, an employee with a picture, odd values: what a backup must carry.
void addBackupFixture(DataModule& d)
{
    // The supplier name has a doubled quote inside the SQL literal, and the memo with a line break
    // and quotes goes in as a parameter, to check such text survives a backup byte for byte.
    QVERIFY(d.ExecSql(QStringLiteral("insert into DepotM (F_Code, F_Depot, F_Client, F_Date, F_Maker, F_TotalPrice, "
                                     "F_CheckFlag, F_Flag, F_OperFlag, F_Mem) values ('CGD20240115001', '主仓', "
                                     "'供应商''甲', '2024-01-15 00:00:00', '系统管理员', 1234.5678, 1, 1, 1, :m)"),
        {{QStringLiteral("m"), QStringLiteral("多行\n备注, with 'quotes'")}}));
    // A second document with negative flag values and no client.
    QVERIFY(d.ExecSql(QStringLiteral("insert into DepotM (F_Code, F_Depot, F_Date, F_Flag, F_OperFlag) values "
                                     "('XSD20240116001', '主仓', '2024-01-16 00:00:00', -2, -1)")));
    // 25 lines alternate between the two documents: even i goes to CGD (13 lines) and odd i to XSD
    // (12). For i = 3 the good code is G003, the amount 3.75 and the total 0.375.
    for (int i = 0; i < 25; ++i)
        QVERIFY(d.ExecSql(QStringLiteral("insert into DepotD (F_Code, F_GoodCode, F_GoodName, F_Amount, F_Price, "
                                         "F_TotalPrice, F_CBprice, F_SZ1) values (:c, :g, '螺丝', :a, 0.1, :t, "
                                         "0.3333333333333333, NULL)"),
            {{QStringLiteral("c"), i % 2 ? QStringLiteral("XSD20240116001") : QStringLiteral("CGD20240115001")},
                {QStringLiteral("g"), QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'))},
                {QStringLiteral("a"), 1.25 * i}, {QStringLiteral("t"), 0.125 * i}}));
    // 3000 bytes of i*7 mod 256 cover every byte value including zero; i = 37 gives 259 mod 256 =
    // 3.
    QByteArray picture(3000, Qt::Uninitialized);
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7 % 256);
    QVERIFY(d.ExecSql(QStringLiteral("insert into t_employee (F_Code, F_Name, F_EmpImage) values ('E1', '王五', :p)"),
        {{QStringLiteral("p"), picture}}));
}

// What happens after the backup and must be undone by the restore.
void changeAfterBackup(DataModule& d)
{
    // Each kind of change (delete, update, insert) must be undone by the restore.
    QVERIFY(d.ExecSql(QStringLiteral("delete from DepotD where F_Code = 'XSD20240116001'")));
    QVERIFY(d.ExecSql(QStringLiteral("update DepotM set F_TotalPrice = 1 where F_Code = 'CGD20240115001'")));
    QVERIFY(d.ExecSql(QStringLiteral("insert into t_code (F_Name, F_type) values ('新部门', '部门')")));
}

void truncateFile(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Halving the size cuts the file off partway through its data.
    QVERIFY(f.resize(f.size() / 2));
}

// Garbage over the middle of the file, where the data lies.
void damageFile(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The offset is the middle rounded down to a multiple of 4096: a 100000-byte file gives 50000
    // / 4096 = 12, so 49152.
    const qint64 at = f.size() / 2 / 4096 * 4096;
    QVERIFY(f.seek(at));
    // 4096 bytes of one fixed value overwrite that block in place; the size stays the same.
    f.write(QByteArray(4096, char(0xA5)));
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// An SQLite database that is none of ours.
void writeForeignSqlite(const QString& path)
{
    {
        // The inner block ends before removeDatabase, and the query is reset and the database
        // closed first, so no QSqlDatabase or query still refers to the connection when it is
        // removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table notes (id integer primary key, text varchar(20))")));
        QVERIFY(q.exec(QStringLiteral("insert into notes (text) values ('hello')")));
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

QString fileContent(const QString& path)
{
    QFile f(path);
    // An unreadable or absent file reads as "<missing>", which the tests compare against to prove
    // no file was written.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<missing>");
}

struct BackupCliRun
{
    int status;
    QString out, err;
};

// kelmora-cli as the operator, the password from the environment.
BackupCliRun backupCli(const TestDatabase& tdb, const QString& oper, const QString& password, const QStringList& args)
{
    // The password is handed over through the environment and removed after the run, so it cannot
    // carry over into the next CLI call.
    qputenv("KELMORA_PASSWORD", password.toUtf8());
    QString out, err;
    QTextStream o(&out), e(&err);
    CliApp app(o, e);
    const int status
        = app.run(QStringList {QStringLiteral("--config"), tdb.configPath(), QStringLiteral("--operator"), oper} + args,
            QString());
    // Both streams are flushed before their strings are read; output and errors come back trimmed.
    o.flush();
    e.flush();
    qunsetenv("KELMORA_PASSWORD");
    return {status, out.trimmed(), err.trimmed()};
}

Session backupOperatorSession(const QString& code, const QString& role)
{
    Session s;
    s.operCode = code;
    s.partCode = role;
    // rSet is true only for role R2, as F_set is for operator 202.
    s.rSet = role == QLatin1String("R2");
    return s;
}
} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void adminConfirm_data();
    void adminConfirm();
    void backupThenRestoreIsRowExact();
    void refusedFileLeavesDatabase_data();
    void refusedFileLeavesDatabase();
    void restoreEndsOtherSessions();
    void failedBackupKeepsEarlierFile();
    void backupNowAsksBeforeReplacing_data();
    void backupNowAsksBeforeReplacing();
    void exitBackup_data();
    void exitBackup();
    void saveSettings();
    void cliBackupThenRestore();
    void cliRestoreRefused_data();
    void cliRestoreRefused();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TestBackup::init()
{
    // The session is set after the database exists, as the backup services act for the logged-in
    // operator.
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
    // The backup services act for the logged-in operator, who needs action 104.
    Session::current() = TestSession::admin();
}

void TestBackup::cleanup()
{
    m_db.reset();
    // The fixed clock is cleared so a date pinned by one test does not leak into the next.
    Clock::setFixed(QDateTime());
    Session::current() = Session();
}

void TestBackup::adminConfirm_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    using R = AdminConfirm::Result;
    // Blanks around the typed password are accepted but letter case is not; an empty entry is
    // refused.
    QTest::newRow("000, its password") << "000"
                                       << ""
                                       << "root pw" << int(R::Confirmed);
    QTest::newRow("000, blanks around") << "000"
                                        << ""
                                        << "  root pw " << int(R::Confirmed);
    QTest::newRow("000, wrong case") << "000"
                                     << ""
                                     << "ROOT PW" << int(R::WrongPassword);
    QTest::newRow("000, the old fixed code") << "000"
                                             << ""
                                             << "482759" << int(R::WrongPassword);
    QTest::newRow("000, empty") << "000"
                                << ""
                                << "" << int(R::WrongPassword);
    QTest::newRow("role with the action, own password") << "201"
                                                        << "R1"
                                                        << "s3cret" << int(R::Confirmed);
    QTest::newRow("role with the action, other's password") << "201"
                                                            << "R1"
                                                            << "root pw" << int(R::WrongPassword);
    // The settings right is no maintenance right, and the right password is not called wrong.
    QTest::newRow("settings right only, own password") << "202"
                                                       << "R2"
                                                       << "plain" << int(R::NotPermitted);
    // 299 is not in OperList: the answer is WrongPassword, not NotPermitted, even though its
    // session names role R1.
    QTest::newRow("operator deleted since login") << "299"
                                                  << "R1"
                                                  << "" << int(R::WrongPassword);
}

void TestBackup::adminConfirm()
{
    QFETCH(QString, code);
    QFETCH(QString, role);
    QFETCH(QString, typed);
    QFETCH(int, result);
    // The administrator's password is set for each row; each row is then checked for both restore
    // and stock zeroing.
    QVERIFY(dm().ExecSql(QStringLiteral("update OperList set F_PassWord = :p where F_Code = '000'"),
        {{QStringLiteral("p"), SavePass(QStringLiteral("root pw"))}}));
    addBackupOperators();
    const Session s = code == QLatin1String("000") ? TestSession::admin() : backupOperatorSession(code, role);
    const ServiceContext ctx {&dm(), &s, &SysOptions::current()};
    for (const auto purpose : {AdminConfirm::Purpose::Restore, AdminConfirm::Purpose::ZeroStock}) {
        const AdminConfirm::Answer a = AdminConfirm::check(ctx, typed, purpose);
        QCOMPARE(int(a.result), result);
        // The expected message: for NotPermitted the text of the purpose's action, for other
        // refusals the purpose's refusal text, and empty when confirmed.
        const QString told = result == int(AdminConfirm::Result::NotPermitted)
            ? Rights::actionText(AdminConfirm::actionCode(purpose))
            : AdminConfirm::refusalText(purpose);
        QCOMPARE(a.message, a.confirmed() ? QString() : told);
    }
}

void TestBackup::backupThenRestoreIsRowExact()
{
    TestDatabase demo(true);
    KELMORA_REQUIRE_DB(demo);
    DataModule& d = demo.dataModule();
    addBackupFixture(d);
    // The file name has no ".dp" in it, so the later filter only finds leftover files made beside
    // it.
    const QString file = QDir(demo.dir()).filePath(QStringLiteral("dp20240115.back"));
    QString error;
    // The first backup of the day is replaced by the second: the file holds one backup.
    QVERIFY2(BackupEngine::write(demo.settings(), file, &error), qPrintable(error));
    // A row added and removed between the two backups, and every good renamed, so the second
    // backup's content differs from the first.
    QVERIFY(d.ExecSql(QStringLiteral("insert into t_code (F_Name, F_type) values ('只在第一份', '部门')")));
    QVERIFY(d.ExecSql(QStringLiteral("delete from t_code where F_Name = '只在第一份'")));
    QVERIFY(d.ExecSql(QStringLiteral("update t_goods set F_Name = F_Name || '改'")));
    // The snapshot is taken after those changes; matching it after the restore shows the file
    // holds the second backup, not the first.
    const QString before = backupAllRows(d.connection());
    QVERIFY(before.contains(QStringLiteral("王五")));
    QVERIFY2(BackupEngine::write(demo.settings(), file, &error), qPrintable(error));
    QCOMPARE(QDir(demo.dir()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".dp")), QStringList());

    changeAfterBackup(d);
    QVERIFY(backupAllRows(d.connection()) != before);
    ScriptedMessenger messenger;
    // run works through the data module itself: it reconnects it, which r.connected and
    // d.connected confirm.
    const RestoreEngine::Result r = RestoreEngine::run(d, file);
    QVERIFY2(r.outcome == RestoreEngine::Outcome::Restored, qPrintable(r.error));
    QVERIFY(r.connected);
    QVERIFY(d.connected());
    QCOMPARE(backupAllRows(d.connection()), before);
    // The working tables are made again on the new connection.
    QVERIFY2(d.connection().ensureWorkingTables(), qPrintable(d.connection().errorString()));
    QVERIFY(d.connection().exec(QStringLiteral("delete from tempDepot")));
    // Identity columns go on after the restored rows.
    QVERIFY(d.ExecSql(QStringLiteral("insert into t_code (F_Name, F_type) values ('之后', '部门')")));
    // The restore engine itself shows no message; reporting is left to BackupService.
    QCOMPARE(messenger.count(), 0);
}

void TestBackup::refusedFileLeavesDatabase_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("outcome");
    // Damaged, empty, foreign or wrong-kind files are InvalidFile; a missing file is Failed, and a
    // file from a later schema is NewerSchema.
    const int invalid = int(RestoreEngine::Outcome::InvalidFile);
    QTest::newRow("truncated") << "truncate" << invalid;
    QTest::newRow("damaged in the middle") << "damage" << invalid;
    QTest::newRow("empty file") << "empty" << invalid;
    QTest::newRow("text file") << "text" << invalid;
    QTest::newRow("another program's SQLite database") << "foreign" << invalid;
    QTest::newRow("the other database kind's backup") << "otherkind" << invalid;
    // Not there at all: said so, not called invalid.
    QTest::newRow("missing file") << "missing" << int(RestoreEngine::Outcome::Failed);
    QTest::newRow("made by a later release") << "newer" << int(RestoreEngine::Outcome::NewerSchema);
}

void TestBackup::refusedFileLeavesDatabase()
{
    QFETCH(QString, damage);
    QFETCH(int, outcome);
    DataModule& d = m_db->dataModule();
    addBackupFixture(d);
    const QString file = QDir(m_db->dir()).filePath(QStringLiteral("bad.back"));
    QString error;
    if (damage == QLatin1String("newer")) {
        // The schema version is raised only while the backup is written and then put back, so only
        // the file carries the higher version.
        QVERIFY(d.ExecSql(QStringLiteral("update kelmora_schema set F_Version = :v"),
            {{QStringLiteral("v"), Schema::currentVersion() + 1}}));
        QVERIFY2(BackupEngine::write(m_db->settings(), file, &error), qPrintable(error));
        QVERIFY(d.ExecSql(QStringLiteral("update kelmora_schema set F_Version = :v"),
            {{QStringLiteral("v"), Schema::currentVersion()}}));
    } else if (damage == QLatin1String("truncate") || damage == QLatin1String("damage")) {
        QVERIFY2(BackupEngine::write(m_db->settings(), file, &error), qPrintable(error));
        if (damage == QLatin1String("truncate"))
            truncateFile(file);
        else
            damageFile(file);
    } else if (damage == QLatin1String("empty")) {
        writeText(file, QByteArray());
    } else if (damage == QLatin1String("text")) {
        // Plain text containing both file-kind markers, so recognising a file by its opening words
        // alone would not be enough.
        writeText(file, "PGDMP is how it starts, but this is only text\nSQLite format 3\n");
    } else if (damage == QLatin1String("foreign")) {
        writeForeignSqlite(file);
    } else if (damage == QLatin1String("otherkind")) {
        // An SQLite backup for the server, a server backup for SQLite.
        if (m_db->isPostgres()) {
            // A sound Kelmora database file of the embedded kind.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("otherkind"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            for (const QString& sql : Schema::createStatements(SqlDialect(SqlDialect::SQLite)))
                QVERIFY2(QSqlQuery(db).exec(sql), qPrintable(sql));
            db.close();
            // The handle is dropped before removeDatabase so the named connection is no longer in
            // use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("otherkind"));
        } else {
            // On SQLite runs: bytes starting with PGDMP padded with 2000 zero bytes.
            writeText(file, QByteArray("PGDMP\x01\x0e\x00\x04\x08\x01\x01") + QByteArray(2000, '\0'));
        }
    }
    // Snapshot before the attempt; the refused restore must leave every row as it was and the
    // module connected.
    const QString before = backupAllRows(d.connection());
    ScriptedMessenger messenger;
    const RestoreEngine::Result r = RestoreEngine::run(d, file);
    QCOMPARE(int(r.outcome), outcome);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(d.connected());
    QCOMPARE(backupAllRows(d.connection()), before);
    // Nothing of the attempt is left beside the database.
    const QStringList leftovers
        = QDir(m_db->dir()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".restore-"));
    QCOMPARE(leftovers, QStringList());
    if (m_db->isPostgres()) {
        QSqlQuery q(d.db());
        // On PostgreSQL no database named after the test database followed by an underscore may
        // remain; the backslash makes the underscore literal in LIKE, so a database kel gives the
        // pattern kel\_%%.
        QVERIFY(q.exec(QStringLiteral("select count(*) from pg_database where datname like '%1\\_%%'")
                           .arg(m_db->settings().database)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
    // reportRestore turns the result into messages; a missing file gives its own error and then
    // the failure text, in that order.
    BackupService::reportRestore(r);
    if (damage == QLatin1String("missing")) {
        QCOMPARE(r.error, QStringLiteral("备份文件不存在：") + file);
        QCOMPARE(messenger.texts(), QStringList({r.error, BackupService::restoreFailedText()}));
        return;
    }
    // Other refusals end with the newer-version text for version current+1, or the invalid-file
    // text.
    QCOMPARE(messenger.texts().last(),
        outcome == int(RestoreEngine::Outcome::NewerSchema) ? Schema::newerDatabaseText(Schema::currentVersion() + 1)
                                                            : BackupService::invalidFileText());
}

void TestBackup::restoreEndsOtherSessions()
{
    DataModule& d = m_db->dataModule();
    const QString file = QDir(m_db->dir()).filePath(QStringLiteral("dp.back"));
    QString error;
    QVERIFY2(BackupEngine::write(m_db->settings(), file, &error), qPrintable(error));
    changeAfterBackup(d);
    // A second session, opened and used before the restore, stands for another user.
    std::unique_ptr<Connection> other = m_db->openAnother();
    QVERIFY(other);
    QVERIFY(other->exec(QStringLiteral("select count(*) from t_code")));
    const RestoreEngine::Result r = RestoreEngine::run(d, file);
    QVERIFY2(r.outcome == RestoreEngine::Outcome::Restored, qPrintable(r.error));
    QSqlQuery q(other->db());
    // The row added after the backup is counted: 0 shows the other connection sees the restored
    // data.
    const bool ran = q.exec(QStringLiteral("select count(*) from t_code where F_Name = '新部门'"));
    if (m_db->isPostgres()) {
        // The server ended it: its next statement fails.
        QVERIFY(!ran);
    } else {
        // The embedded file was replaced in one transaction: the other
        // connection sees the restored data, not a vanished file.
        QVERIFY(ran && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
}

void TestBackup::failedBackupKeepsEarlierFile()
{
    // A data module whose database is not there: every backup of it fails.
    ConnectionSettings gone = TestDatabase::freshSettings(m_db->dir());
    DataModule broken;
    QVERIFY(!broken.connect(gone));
    // With the date fixed, dayFile gives dp20240304.back.
    Clock::setFixedDate(QDate(2024, 3, 4));
    const QString folder = QDir(m_db->dir()).filePath(QStringLiteral("bak"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = BackupEngine::dayFile(folder, QDate(2024, 3, 4));
    QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("dp20240304.back"));
    writeText(file, "the earlier backup of the day");
    ScriptedMessenger messenger;
    // Yes answers the overwrite question, so the backup is attempted and its failure reported.
    messenger.setNextAnswer(Messenger::Yes); // replace it
    const ServiceContext ctx {&broken, &Session::current(), &SysOptions::current()};
    QString written, detail;
    QCOMPARE(BackupService::backupNow(ctx, folder, &written, &detail), ServiceResult::Failed);
    // The overwrite question came first, then the failure; the detail is filled and written stays
    // empty.
    QCOMPARE(messenger.texts(), QStringList({BackupService::overwriteText(), BackupService::failedText()}));
    QVERIFY(!detail.isEmpty());
    QVERIFY(written.isEmpty());
    // The earlier backup is still intact and the only file in the folder, so the failed attempt
    // left no partial file.
    QCOMPARE(fileContent(file), QStringLiteral("the earlier backup of the day"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("dp20240304.back")}));
}

void TestBackup::backupNowAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("replaced");
    const int yes = Messenger::Yes, no = Messenger::No;
    // answers are queued for the messenger; a row with none expects no question at all.
    QTest::newRow("new file") << false << true << QList<int>() << int(ServiceResult::Done) << true;
    QTest::newRow("earlier file, replace") << true << true << QList<int> {yes} << int(ServiceResult::Done) << true;
    QTest::newRow("earlier file, keep") << true << true << QList<int> {no} << int(ServiceResult::Refused) << false;
    QTest::newRow("missing folder, create") << false << false << QList<int> {yes} << int(ServiceResult::Done) << true;
    QTest::newRow("missing folder, decline")
        << false << false << QList<int> {no} << int(ServiceResult::Refused) << false;
}

void TestBackup::backupNowAsksBeforeReplacing()
{
    QFETCH(bool, earlier);
    QFETCH(bool, folderExists);
    QFETCH(QList<int>, answers);
    QFETCH(int, result);
    QFETCH(bool, replaced);
    Clock::setFixedDate(QDate(2024, 3, 4));
    // A nested folder with non-ASCII names; when missing, both levels are created.
    const QString folder = QDir(m_db->dir()).filePath(QStringLiteral("备份/每日"));
    if (folderExists)
        QVERIFY(QDir().mkpath(folder));
    const QString file = BackupEngine::dayFile(folder, Clock::today());
    if (earlier)
        writeText(file, "earlier");
    ScriptedMessenger messenger;
    // Answers are queued in order, one per expected question.
    for (int a : answers)
        messenger.setNextAnswer(a);
    QString written;
    QCOMPARE(int(BackupService::backupNow(testContext(), folder, &written)), result);
    QCOMPARE(messenger.texts().contains(BackupService::doneText()), replaced);
    QCOMPARE(messenger.texts().contains(BackupService::overwriteText()), earlier);
    QCOMPARE(messenger.texts().contains(BackupService::folderMissingText(folder)), !folderExists);
    if (replaced) {
        QCOMPARE(written, file);
        // The backup and the folders made for it hold every password hash: the owner's alone.
        QCOMPARE(QString::number(PrivateFiles::mode(file), 8), QStringLiteral("600"));
        if (!folderExists) {
            QCOMPARE(QString::number(PrivateFiles::mode(folder), 8), QStringLiteral("700"));
            QCOMPARE(QString::number(PrivateFiles::mode(QFileInfo(folder).path()), 8), QStringLiteral("700"));
        }
        // The written file must pass the engine's own check for the database kind in use.
        int version = 0;
        QString error;
        if (m_db->isPostgres())
            QVERIFY2(BackupEngine::checkPgDump(m_db->settings(), file, &error), qPrintable(error));
        else
            QVERIFY2(BackupEngine::checkSqliteFile(file, true, &version, &error), qPrintable(error));
    } else {
        // When nothing was written the earlier content stays, or there is still no file.
        QCOMPARE(fileContent(file), earlier ? QStringLiteral("earlier") : QStringLiteral("<missing>"));
    }
}

void TestBackup::exitBackup_data()
{
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("messages");
    // At exit the day's file is written without a word, an existing one is kept without asking,
    // and only a missing folder brings a question.
    QTest::newRow("no file yet: written, nothing said") << false << true << 0 << int(ServiceResult::Done) << 0;
    QTest::newRow("the day's file exists: kept") << true << true << 0 << int(ServiceResult::Refused) << 0;
    QTest::newRow("missing folder, create") << false << false << int(Messenger::Yes) << int(ServiceResult::Done) << 1;
    QTest::newRow("missing folder, decline")
        << false << false << int(Messenger::No) << int(ServiceResult::Refused) << 1;
}

void TestBackup::exitBackup()
{
    QFETCH(bool, earlier);
    QFETCH(bool, folderExists);
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(int, messages);
    Clock::setFixedDate(QDate(2024, 2, 1));
    const QString folder = QDir(m_db->dir()).filePath(QStringLiteral("exit"));
    if (folderExists)
        QVERIFY(QDir().mkpath(folder));
    // The folder is read from SysInfo, blanks around it do not count.
    QVERIFY(dm().ExecSql(
        QStringLiteral("update SysInfo set F_BakPath = :p"), {{QStringLiteral("p"), folder + QStringLiteral("  ")}}));
    const QString file = BackupEngine::dayFile(folder, Clock::today());
    if (earlier)
        writeText(file, "made this morning");
    ScriptedMessenger messenger;
    if (answer)
        messenger.setNextAnswer(answer);
    QCOMPARE(int(BackupService::exitBackup(testContext())), result);
    QCOMPARE(messenger.count(), messages);
    // An existing day's file is kept untouched; otherwise a file exists only when the result is
    // Done.
    if (earlier)
        QCOMPARE(fileContent(file), QStringLiteral("made this morning"));
    else
        QCOMPARE(QFileInfo::exists(file), result == int(ServiceResult::Done));
}

void TestBackup::saveSettings()
{
    const QString config = m_db->configPath();
    DataModule withConfig;
    QVERIFY(withConfig.connectFromConfig(config));
    const ServiceContext ctx {&withConfig, &Session::current(), &SysOptions::current()};
    // A folder name with a single quote and double quotes, which must survive being stored and
    // read back.
    const QString folder = QDir(m_db->dir()).filePath(QStringLiteral("it's \"here\""));
    ScriptedMessenger messenger;
    messenger.setNextAnswer(Messenger::Yes);
    // Schedule 3 is saved; the missing folder is created after Yes, then the saved message
    // follows.
    QCOMPARE(BackupService::saveSettings(ctx, folder, 3), ServiceResult::Done);
    QCOMPARE(
        messenger.texts(), QStringList({BackupService::folderMissingText(folder), BackupService::settingsSavedText()}));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(BackupService::backupFolder(ctx), folder);
    // Reload re-reads the config file, so ibak is checked as stored on disk, not as held in
    // memory.
    withConfig.config()->reload();
    QCOMPARE(withConfig.config()->readInteger(QStringLiteral("config"), QStringLiteral("ibak")), 3);
    // The exit question follows the new schedule at once.
    QCOMPARE(SysOptions::current().backupSchedule, 3);
}

void TestBackup::cliBackupThenRestore()
{
    DataModule& d = m_db->dataModule();
    addBackupFixture(d);
    QVERIFY(d.ExecSql(QStringLiteral("update OperList set F_PassWord = :p where F_Code = '000'"),
        {{QStringLiteral("p"), SavePass(QStringLiteral("root pw"))}}));
    Clock::setFixedDate(QDate(2024, 5, 6));
    const QString folder = QDir(m_db->dir()).filePath(QStringLiteral("cli"));
    QVERIFY(QDir().mkpath(folder));
    const BackupCliRun b
        = backupCli(*m_db, QStringLiteral("000"), QStringLiteral("root pw"), {QStringLiteral("backup"), folder});
    QCOMPARE(b.status, int(CliApp::Ok));
    QCOMPARE(b.out, BackupEngine::dayFile(folder, QDate(2024, 5, 6)));
    const QString before = backupAllRows(d.connection());
    changeAfterBackup(d);
    // A second backup the same day replaces the file only when told to.
    QCOMPARE(
        backupCli(*m_db, QStringLiteral("000"), QStringLiteral("root pw"), {QStringLiteral("backup"), folder}).status,
        int(CliApp::Refused));
    // The restore needs --yes and the administrator's password from the environment.
    const BackupCliRun r = backupCli(*m_db, QStringLiteral("000"), QStringLiteral("root pw"),
        {QStringLiteral("restore"), b.out, QStringLiteral("--yes")});
    QVERIFY2(r.status == CliApp::Ok, qPrintable(r.err));
    // Our own data module's connection was ended or replaced underneath: connect again to look.
    QVERIFY(d.connect(m_db->settings()));
    QCOMPARE(backupAllRows(d.connection()), before);
}

void TestBackup::cliRestoreRefused_data()
{
    QTest::addColumn<QString>("oper");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("file"); // "good", "damaged", "missing"
    QTest::addColumn<int>("status");
    // Refusals: wrong password, a role without action 104, no --yes, a damaged or missing file;
    // only role R1 with its own password succeeds.
    QTest::newRow("wrong administrator password") << "000"
                                                  << "482759" << true << "good" << int(CliApp::Refused);
    QTest::newRow("settings right without action 104") << "202"
                                                       << "plain" << true << "good" << int(CliApp::Refused);
    QTest::newRow("not told --yes") << "000"
                                    << "root pw" << false << "good" << int(CliApp::Refused);
    QTest::newRow("damaged file") << "000"
                                  << "root pw" << true << "damaged" << int(CliApp::Refused);
    QTest::newRow("missing file") << "000"
                                  << "root pw" << true << "missing" << int(CliApp::Refused);
    QTest::newRow("role with action 104 may") << "201"
                                              << "s3cret" << true << "good" << int(CliApp::Ok);
}

void TestBackup::cliRestoreRefused()
{
    QFETCH(QString, oper);
    QFETCH(QString, password);
    QFETCH(bool, yes);
    QFETCH(QString, file);
    QFETCH(int, status);
    DataModule& d = m_db->dataModule();
    QVERIFY(d.ExecSql(QStringLiteral("update OperList set F_PassWord = :p where F_Code = '000'"),
        {{QStringLiteral("p"), SavePass(QStringLiteral("root pw"))}}));
    addBackupOperators();
    const QString path = QDir(m_db->dir()).filePath(QStringLiteral("x.back"));
    QString error;
    QVERIFY2(BackupEngine::write(m_db->settings(), path, &error), qPrintable(error));
    if (file == QLatin1String("damaged"))
        truncateFile(path);
    changeAfterBackup(d);
    const QString changed = backupAllRows(d.connection());
    // The missing case names a path with ".gone" added, which was never written.
    const QString given = file == QLatin1String("missing") ? path + QStringLiteral(".gone") : path;
    QStringList args {QStringLiteral("restore"), given};
    if (yes)
        args << QStringLiteral("--yes");
    const BackupCliRun r = backupCli(*m_db, oper, password, args);
    QCOMPARE(r.status, status);
    if (file == QLatin1String("missing"))
        QVERIFY2(r.err.contains(RestoreEngine::missingFileText(given)), qPrintable(r.err));
    // The restore ran through another connection, so the module reconnects before reading; a
    // success changes the data back, a refusal leaves it as it was.
    QVERIFY(d.connect(m_db->settings()));
    if (status == CliApp::Ok)
        QVERIFY(backupAllRows(d.connection()) != changed);
    else
        QCOMPARE(backupAllRows(d.connection()), changed);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
