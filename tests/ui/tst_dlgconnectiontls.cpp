// kelmora-test: pg
#include "app/dlgconnection.h"
#include "app/inifile.h"
#include "app/messenger.h"
#include "data/connection.h"
#include "data/databasesetup.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

// The TLS fields of the connection dialog: shown from Config.ini, written back
// as typed, and what "测试连接" finds about the session.
class TestDlgConnectionTls : public QObject
{
    Q_OBJECT
private slots:
    void fieldsFromConfigAndBack();
    void fieldsFollowTheChoice();
    void testShowsEncryption_data();
    void testShowsEncryption();
};

namespace {
// Looks a widget up by object name; QVERIFY cannot be used here because it expands to a bare
// return, which does not compile in a function returning T*, so a missing name aborts the whole
// run through qFatal instead.
template <class T> T* child(QWidget* w, const char* name)
{
    auto* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// A failed open is recorded as a test failure, but QVERIFY only returns from this helper.
void writeIni(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is closed by QFile's destructor at the end of this scope, so the text is on disk
    // before the dialog reads it.
    f.write(text);
}

// Does nothing unless KELMORA_SHOTS names a folder. Resizing to sizeHint first gives each picture
// the dialog's preferred size; the picture is saved there as name.png.
void shot(QWidget* w, const QString& name)
{
    if (qEnvironmentVariableIsEmpty("KELMORA_SHOTS"))
        return;
    w->resize(w->sizeHint());
    w->grab().save(qEnvironmentVariable("KELMORA_SHOTS") + QLatin1Char('/') + name + QStringLiteral(".png"));
}
} // namespace

// A fresh temporary folder per run keeps Config.ini and the relative certs/ca.crt path apart from
// any real setup; certs/ca.crt is never created, so the dialog sees the authority file as missing.
void TestDlgConnectionTls::fieldsFromConfigAndBack()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Config.ini"));
    // Port 1: nothing answers, so saving asks first.
    writeIni(ini,
        "[DBconn]\nserver=127.0.0.1:1\nDatabase=stock\nuser=kel\npassword=pw\n"
        "sslmode=verify-full\nsslrootcert=certs/ca.crt\nsslkey=me.key\n");
    ScriptedMessenger messenger;
    TDlgConnection dlg(ini);
    auto* mode = child<QComboBox>(&dlg, "cbSslMode");
    QCOMPARE(mode->currentData().toString(), QStringLiteral("verify-full"));
    QCOMPARE(child<QLineEdit>(&dlg, "edtSslRootCert")->text(), QStringLiteral("certs/ca.crt"));
    QCOMPARE(child<QLineEdit>(&dlg, "edtSslKey")->text(), QStringLiteral("me.key"));
    // The edit box keeps the path as written, while settings() resolves it against the ini file's
    // folder, e.g. certs/ca.crt becomes <tempdir>/certs/ca.crt.
    QCOMPARE(dlg.settings().tls.rootCert, QDir(dir.path()).absoluteFilePath(QStringLiteral("certs/ca.crt")));

    // Chooses the entry by its item data rather than its position, so reordering the combo box
    // does not break the test.
    mode->setCurrentIndex(mode->findData(QStringLiteral("verify-ca")));
    child<QLineEdit>(&dlg, "edtSslCert")->setText(QStringLiteral("me.crt"));
    // Answering Yes lets the save go on after the warning about the unreachable server.
    messenger.setNextAnswer(Messenger::Yes);
    QVERIFY(dlg.btnSaveClick());
    // The missing authority file is what the operator was told.
    QVERIFY2(messenger.texts().first().contains(ConnectionSettings::rootCertMissingText()),
        qPrintable(messenger.texts().first()));
    // Reads the file back through a new IniFile so the checks see what was written to disk, not
    // what the dialog still holds.
    const ConnectionSettings::Tls written = ConnectionSettings::tlsFromIni(IniFile(ini));
    QCOMPARE(written.mode, QStringLiteral("verify-ca"));
    QCOMPARE(written.rootCert, QStringLiteral("certs/ca.crt")); // still relative
    QCOMPARE(written.cert, QStringLiteral("me.crt"));
    // The key field was never edited, so it must come through unchanged from the original file.
    QCOMPARE(written.key, QStringLiteral("me.key"));
}

void TestDlgConnectionTls::fieldsFollowTheChoice()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Config.ini"));
    writeIni(ini, "[DBconn]\nserver=db.example\nDatabase=stock\n");
    ScriptedMessenger messenger;
    TDlgConnection dlg(ini);
    auto* mode = child<QComboBox>(&dlg, "cbSslMode");
    auto* ca = child<QLineEdit>(&dlg, "edtSslRootCert");
    // No keys: the default, which writes nothing new.
    QCOMPARE(mode->currentData().toString(), QString());
    QVERIFY(dlg.settings().tls.isEmpty());
    QVERIFY(mode->isEnabled() && ca->isEnabled());
    // With TLS disabled, the authority path and its browse button are greyed out; a verifying mode
    // enables them again.
    mode->setCurrentIndex(mode->findData(QStringLiteral("disable")));
    QVERIFY(!ca->isEnabled());
    QVERIFY(!child<QPushButton>(&dlg, "edtSslRootCertBrowse")->isEnabled());
    mode->setCurrentIndex(mode->findData(QStringLiteral("verify-full")));
    QVERIFY(ca->isEnabled());
    // Switching to the embedded database greys out both the mode and the path, whatever mode was
    // chosen before.
    child<QRadioButton>(&dlg, "rbEmbedded")->setChecked(true);
    QVERIFY(!mode->isEnabled() && !ca->isEnabled());
    // The embedded database is a file: nothing of TLS applies to it.
    QVERIFY(dlg.settings().tls.isEmpty());
    child<QRadioButton>(&dlg, "rbServer")->setChecked(true);
    shot(&dlg, QStringLiteral("connection-tls"));
}

// Each row gives a mode written to Config.ini and a phrase the security label must contain:
// verify-full must report the server as verified, require as unverified.
void TestDlgConnectionTls::testShowsEncryption_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("verify-full") << "verify-full" << QStringLiteral("服务器身份已验证");
    QTest::newRow("require") << "require" << QStringLiteral("服务器身份未验证");
}

void TestDlgConnectionTls::testShowsEncryption()
{
    QFETCH(QString, mode);
    QFETCH(QString, expected);
    if (!TestDatabase::wantPostgres())
        QSKIP("the TLS server runs on the PostgreSQL leg");
    // KELMORA_TEST_PG_TLS is a key/value connection string parsed by fromKeyValues;
    // KELMORA_TEST_PG_TLS_CA is a folder that must hold ca.crt.
    const QString value = qEnvironmentVariable("KELMORA_TEST_PG_TLS");
    const QString caDir = qEnvironmentVariable("KELMORA_TEST_PG_TLS_CA");
    if (value.isEmpty() || caDir.isEmpty())
        KELMORA_SKIP_OR_FAIL(QStringLiteral("KELMORA_TEST_PG_TLS or KELMORA_TEST_PG_TLS_CA is not set"));
    QTemporaryDir dir;
    ConnectionSettings s = ConnectionSettings::fromKeyValues(value, TestDatabase::freshSettings(dir.path()).database);
    // The database is created over verify-full whatever the row's mode; only the Config.ini
    // written below carries the row's mode.
    s.tls = {QStringLiteral("verify-full"), caDir + QStringLiteral("/ca.crt"), QString(), QString()};
    DatabaseSetup setup;
    QVERIFY2(setup.create(s, {}), qPrintable(setup.errorString()));
    // The guard runs on every exit, including a failed QVERIFY. It connects to the postgres
    // database, because a database cannot be dropped from a session connected to it, and FORCE
    // ends any sessions the dialog left open.
    const auto drop = qScopeGuard([&] {
        ConnectionSettings admin = s;
        admin.database = QStringLiteral("postgres");
        Connection a;
        if (a.open(admin))
            a.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(s.database));
    });
    const QString ini = dir.filePath(QStringLiteral("Config.ini"));
    QString error;
    // The server key is written as host:port, the same form the first test reads back from
    // Config.ini.
    QVERIFY(ConnectionSettings::writeDbConn(ini, s.host + QLatin1Char(':') + QString::number(s.port), s.database,
        s.password, s.user, &error, {mode, caDir + QStringLiteral("/ca.crt"), QString(), QString()}));
    ScriptedMessenger messenger;
    TDlgConnection dlg(ini);
    // Opens a real session with the settings from the ini file; the OK text shows the connection
    // succeeded before the label is read.
    QVERIFY(dlg.btnTestClick());
    QCOMPARE(messenger.lastText(), TDlgConnection::testOkText());
    const QString shown = child<QLabel>(&dlg, "lblSecurity")->text();
    // The label starts with the encryption notice and adds the verification phrase after it, so
    // the two parts are checked separately.
    QVERIFY2(shown.startsWith(QStringLiteral("连接已加密（TLS")), qPrintable(shown));
    QVERIFY2(shown.contains(expected), qPrintable(shown));
    shot(&dlg, QStringLiteral("connection-tls-") + mode);
}

QTEST_MAIN(TestDlgConnectionTls)
#include "tst_dlgconnectiontls.moc"
