// kelmora-test: pg
#include "app/password.h"
#include "app/session.h"
#include "data/datamodule.h"
#include "maintenance/adminconfirm.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QtTest>

namespace {
void addBackupOperator(const QString& code, const QString& password, bool settingsRight)
{
    QVERIFY(dm().ExecSql(QStringLiteral("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Flag, F_set) "
                                        "values (:c, :n, :p, 'R1', 0, :s)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("n"), QStringLiteral("操作员") + code},
            {QStringLiteral("p"), SavePass(password)}, {QStringLiteral("s"), settingsRight ? 1 : 0}}));
}

Session backupOperatorSession(const QString& code, bool settingsRight)
{
    Session s;
    s.operCode = code;
    s.rSet = settingsRight;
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

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TestBackup::init()
{
    m_db = std::make_unique<TestDatabase>();
    KELMORA_REQUIRE_DB(*m_db);
}

void TestBackup::cleanup()
{
    m_db.reset();
}

void TestBackup::adminConfirm_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("settingsRight");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    using R = AdminConfirm::Result;
    QTest::newRow("000, its password") << "000" << false << "root pw" << int(R::Confirmed);
    QTest::newRow("000, blanks around") << "000" << false << "  root pw " << int(R::Confirmed);
    QTest::newRow("000, wrong case") << "000" << false << "ROOT PW" << int(R::WrongPassword);
    QTest::newRow("000, the old fixed code") << "000" << false << "482759" << int(R::WrongPassword);
    QTest::newRow("000, empty") << "000" << false << "" << int(R::WrongPassword);
    QTest::newRow("settings right, own password") << "201" << true << "s3cret" << int(R::Confirmed);
    QTest::newRow("settings right, other's password") << "201" << true << "root pw" << int(R::WrongPassword);
    QTest::newRow("no settings right, own password") << "202" << false << "plain" << int(R::NotPermitted);
    QTest::newRow("operator deleted since login") << "299" << true << "" << int(R::WrongPassword);
}

void TestBackup::adminConfirm()
{
    QFETCH(QString, code);
    QFETCH(bool, settingsRight);
    QFETCH(QString, typed);
    QFETCH(int, result);
    QVERIFY(dm().ExecSql(QStringLiteral("update OperList set F_PassWord = :p where F_Code = '000'"),
        {{QStringLiteral("p"), SavePass(QStringLiteral("root pw"))}}));
    addBackupOperator(QStringLiteral("201"), QStringLiteral("s3cret"), true);
    addBackupOperator(QStringLiteral("202"), QStringLiteral("plain"), false);
    const Session s = code == QLatin1String("000") ? TestSession::admin() : backupOperatorSession(code, settingsRight);
    const ServiceContext ctx {&dm(), &s, nullptr};
    for (const auto purpose : {AdminConfirm::Purpose::Restore, AdminConfirm::Purpose::ZeroStock}) {
        const AdminConfirm::Answer a = AdminConfirm::check(ctx, typed, purpose);
        QCOMPARE(int(a.result), result);
        QCOMPARE(a.message, a.confirmed() ? QString() : AdminConfirm::refusalText(purpose));
    }
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
