// kelmora-test: pg
#include "app/inifile.h"
#include "data/connection.h"
#include "data/connectionprobe.h"
#include "data/connectionsettings.h"
#include "data/databasesetup.h"
#include "data/datamodule.h"
#include "data/pgswap.h"
#include "maintenance/backupengine.h"
#include "maintenance/restoreengine.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// Connections to a server that speaks TLS only (KELMORA_TEST_PG_TLS, its
// authority's certificates in KELMORA_TEST_PG_TLS_CA) and to the plain one
// (KELMORA_TEST_PG). The checks made before connecting need no server.
class TestTls : public QObject
{
    Q_OBJECT
private slots:
    // These slots need no database server. Settings go through temporary Config.ini files, and
    // connection attempts use port 1, so any refusal naming a TLS cause must come from checks made
    // before connecting.
    void configRoundTrip_data();
    void configRoundTrip();
    void noKeysLeaveTheFileAsBefore();
    void clearedModeReadsUnset();
    void refusedBeforeConnecting_data();
    void refusedBeforeConnecting();
    void toolsGetTlsThroughEnvironment();
    void tavrinRefusesMissingAuthority();

    // These slots need the TLS-only server. Each begins with REQUIRE_TLS_SERVER, which skips off
    // the PostgreSQL leg and skips or fails when the environment does not name the server.
    void verifiedConnection_data();
    void verifiedConnection();
    void authorityPathNeedsQuoting();
    void refusedByServer_data();
    void refusedByServer();
    void backupAndRestoreUnderVerifyFull();
    void tavrinWritesTls();

private:
    // Settings for the TLS server (database "postgres"); false when it is not configured.
    static bool tlsServer(ConnectionSettings* s, QString* caDir);
    // Demands verify-full against ca.crt in the CA folder, with no client certificate or key. The
    // braces fill mode, rootCert, cert and key in that order.
    static ConnectionSettings::Tls verifyFull(const QString& caDir)
    {
        return {QStringLiteral("verify-full"), caDir + QStringLiteral("/ca.crt"), QString(), QString()};
    }
};

// Only the PostgreSQL leg has the servers; there a missing one fails under KELMORA_TEST_REQUIRE_DB.
#define REQUIRE_TLS_SERVER(settings, caDir)                                                                            \
    do {                                                                                                               \
        if (!TestDatabase::wantPostgres())                                                                             \
            QSKIP("the TLS server runs on the PostgreSQL leg");                                                        \
        if (!tlsServer(&(settings), &(caDir)))                                                                         \
            KELMORA_SKIP_OR_FAIL(QStringLiteral("KELMORA_TEST_PG_TLS or KELMORA_TEST_PG_TLS_CA is not set"));          \
    } while (0)

// Parses KELMORA_TEST_PG_TLS as a key-value connection string, with "postgres" as the database
// argument. caDir is written even when the result is false.
bool TestTls::tlsServer(ConnectionSettings* s, QString* caDir)
{
    const QString value = qEnvironmentVariable("KELMORA_TEST_PG_TLS");
    *caDir = qEnvironmentVariable("KELMORA_TEST_PG_TLS_CA");
    // Both variables are needed, because without the CA folder no verify mode could name an
    // authority file.
    if (value.isEmpty() || caDir->isEmpty())
        return false;
    *s = ConnectionSettings::fromKeyValues(value, QStringLiteral("postgres"));
    return true;
}

namespace {
// Creates missing parent folders first, so callers can name files in folders that do not exist
// yet. The default bytes only make the file non-empty.
void writeFile(const QString& path, const QByteArray& bytes = "x\n")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Asks the server whether this session's own backend is encrypted by looking up pg_backend_pid()
// in pg_stat_ssl. A failed query returns "error: " plus the driver's text, so a QCOMPARE against
// "ssl" prints the reason in its mismatch message.
QString sslOfSession(Connection& c)
{
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")) || !q.next())
        return QStringLiteral("error: ") + q.lastError().text();
    return q.value(0).toBool() ? QStringLiteral("ssl") : QStringLiteral("clear");
}
} // namespace

void TestTls::configRoundTrip_data()
{
    QTest::addColumn<QString>("written"); // sslrootcert as the file holds it
    QTest::addColumn<QString>("resolved"); // relative to the Config.ini folder; "/" starts an absolute one
    // Relative paths resolve against the Config.ini folder. After cleanPath, "./ca.crt" becomes
    // plain "ca.crt", and "../shared/ca.crt" points beside that folder.
    QTest::newRow("relative") << "certs/ca.crt"
                              << "certs/ca.crt";
    QTest::newRow("dot relative") << "./ca.crt"
                                  << "ca.crt";
    QTest::newRow("parent folder") << "../shared/ca.crt"
                                   << "../shared/ca.crt";
    QTest::newRow("absolute") << "/etc/kelmora/ca.crt"
                              << "/etc/kelmora/ca.crt";
}

// Writes a Config.ini with a TLS block and reads it back in two ways. tlsFromIni must return the
// stored strings, with only the mode changed. fromIni must turn every path into an absolute one
// anchored at the Config.ini folder.
void TestTls::configRoundTrip()
{
    QFETCH(QString, written);
    QFETCH(QString, resolved);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("conf/Config.ini"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("conf"))));
    // The mixed-case "Verify-Full" reads back as "verify-full" below, so the mode ends up in lower
    // case while the paths stay as given.
    const ConnectionSettings::Tls tls {
        QStringLiteral("Verify-Full"), written, QStringLiteral("me.crt"), QStringLiteral("keys/me.key")};
    QString error;
    // The server "db.example:6432" is split into host and port, as the checks on s.host and s.port
    // show.
    QVERIFY2(ConnectionSettings::writeDbConn(ini, QStringLiteral("db.example:6432"), QStringLiteral("stock"),
                 QStringLiteral("pw"), QStringLiteral("kel"), &error, tls),
        qPrintable(error));

    // The file keeps what was written, so that the folder can move with its certificates.
    const IniFile file(ini);
    const ConnectionSettings::Tls raw = ConnectionSettings::tlsFromIni(file);
    QCOMPARE(raw.mode, QStringLiteral("verify-full"));
    QCOMPARE(raw.rootCert, written);
    QCOMPARE(raw.cert, QStringLiteral("me.crt"));
    QCOMPARE(raw.key, QStringLiteral("keys/me.key"));

    const ConnectionSettings s = ConnectionSettings::fromIni(file);
    const QDir conf(dir.filePath(QStringLiteral("conf")));
    // Rows starting with "/" are kept as they are. The others are joined to the conf folder and
    // cleaned, so "../shared/ca.crt" gives <tmp>/shared/ca.crt.
    const QString expected
        = resolved.startsWith(QLatin1Char('/')) ? resolved : QDir::cleanPath(conf.absoluteFilePath(resolved));
    QVERIFY(s.isPostgres());
    QCOMPARE(s.host, QStringLiteral("db.example"));
    QCOMPARE(s.port, 6432);
    QCOMPARE(s.tls.mode, QStringLiteral("verify-full"));
    QCOMPARE(s.tls.rootCert, expected);
    // cert and key have no "." or ".." parts, so absoluteFilePath alone already equals the cleaned
    // path.
    QCOMPARE(s.tls.cert, conf.absoluteFilePath(QStringLiteral("me.crt")));
    QCOMPARE(s.tls.key, conf.absoluteFilePath(QStringLiteral("keys/me.key")));

    // Read from another working folder, the files are still those beside Config.ini.
    const QString before = QDir::currentPath();
    // With the working folder at the root, resolving against the current folder instead of the
    // Config.ini folder would give different paths.
    QDir::setCurrent(QDir::rootPath());
    const ConnectionSettings again = ConnectionSettings::fromIni(IniFile(ini));
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the rest of the run in the root folder.
    QDir::setCurrent(before);
    QCOMPARE(again.tls, s.tls);
}

void TestTls::noKeysLeaveTheFileAsBefore()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Config.ini"));
    QString error;
    QVERIFY(ConnectionSettings::writeDbConn(
        ini, QStringLiteral("10.0.0.5"), QStringLiteral("stock"), QString(), QString(), &error));
    const IniFile file(ini);
    // Each key is checked on its own and passed as the failure message, so a failure names the key
    // that was written.
    for (const char* key : {"sslmode", "sslrootcert", "sslcert", "sslkey"})
        QVERIFY2(!file.hasKey(QStringLiteral("DBconn"), QLatin1String(key)), key);
    const ConnectionSettings s = ConnectionSettings::fromIni(file);
    // An empty Tls adds no connection options and passes checkTls, so a configuration without TLS
    // keys is neither changed nor refused.
    QVERIFY(s.tls.isEmpty());
    QVERIFY(s.tlsConnectOptions().isEmpty());
    QVERIFY(s.checkTls(&error));
}

void TestTls::clearedModeReadsUnset()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Config.ini"));
    QString error;
    QVERIFY(ConnectionSettings::writeDbConn(ini, QStringLiteral("10.0.0.5"), QStringLiteral("stock"), QString(),
        QString(), &error, {QStringLiteral("verify-full"), QStringLiteral("ca.crt"), QString(), QString()}));
    QCOMPARE(ConnectionSettings::fromIni(IniFile(ini)).tls.mode, QStringLiteral("verify-full"));
    // Cleared in the dialog: the old mode must not come back on the next start.
    QVERIFY(ConnectionSettings::writeDbConn(
        ini, QStringLiteral("10.0.0.5"), QStringLiteral("stock"), QString(), QString(), &error));
    // The second write carries no Tls. Reading back empty shows that the keys from the first write
    // do not survive it.
    QVERIFY(ConnectionSettings::fromIni(IniFile(ini)).tls.isEmpty());
}

void TestTls::refusedBeforeConnecting_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("rootCert"); // "missing", "unreadable", "ok" or empty
    QTest::addColumn<QString>("cert"); // the same
    QTest::addColumn<QString>("cause");
    // The same text covers a missing and an unreadable authority file, whatever the mode.
    const QString noCa = ConnectionSettings::rootCertMissingText();
    QTest::newRow("verify-full, authority missing") << "verify-full"
                                                    << "missing"
                                                    << "" << noCa;
    // The library would go on without the file here; the operator asked for it.
    QTest::newRow("require, authority missing") << "require"
                                                << "missing"
                                                << "" << noCa;
    // An authority file given with an empty mode is still checked and refused.
    QTest::newRow("no mode, authority missing") << ""
                                                << "missing"
                                                << "" << noCa;
    // "unreadable" creates the file and then takes the owner's read permission away.
    QTest::newRow("authority unreadable") << "verify-ca"
                                          << "unreadable"
                                          << "" << noCa;
    // With a readable authority, a client certificate path that names no file is refused with its
    // own text.
    QTest::newRow("client certificate missing") << "verify-full"
                                                << "ok"
                                                << "missing" << ConnectionSettings::clientCertText();
    // "verify" is not an accepted mode, even though the authority file is fine.
    QTest::newRow("unknown mode") << "verify"
                                  << "ok"
                                  << "" << ConnectionSettings::badModeText();
}

void TestTls::refusedBeforeConnecting()
{
    QFETCH(QString, mode);
    QFETCH(QString, rootCert);
    QFETCH(QString, cert);
    QFETCH(QString, cause);
    // Permission bits do not stop root from reading, so the unreadable rows could not fail under
    // euid 0 and are skipped.
    if ((rootCert == QLatin1String("unreadable") || cert == QLatin1String("unreadable")) && ::geteuid() == 0)
        QSKIP("root reads every file");
    QTemporaryDir dir;
    // Turns a row word into a path. "ok" and "unreadable" create the file, "missing" gives a path
    // with no file behind it, and an empty word gives an empty QString, which leaves that setting
    // unset.
    auto file = [&](const QString& how, const char* name) {
        const QString path = dir.filePath(QLatin1String(name));
        if (how == QLatin1String("ok") || how == QLatin1String("unreadable"))
            writeFile(path);
        if (how == QLatin1String("unreadable"))
            QFile::setPermissions(path, QFile::WriteOwner);
        return how.isEmpty() ? QString() : path;
    };
    // Port 1 has no server: a refusal that names the file was made before any connection.
    ConnectionSettings s
        = ConnectionSettings::fromKeyValues(QStringLiteral("host=127.0.0.1;port=1"), QStringLiteral("x"));
    // The client key stays empty in every row.
    s.tls = {mode, file(rootCert, "ca.crt"), file(cert, "me.crt"), QString()};
    Connection c;
    QVERIFY(!c.open(s));
    QVERIFY(!c.isOpen());
    // The cause is only a prefix, since the error may go on with details such as the file path.
    QVERIFY2(c.errorString().startsWith(cause), qPrintable(c.errorString()));
    // isTlsRefusal must recognise each of these texts as a TLS refusal.
    QVERIFY(ConnectionSettings::isTlsRefusal(c.errorString()));
    // Only the authority refusals are checked for the path; the other causes are checked by prefix
    // alone.
    if (cause == ConnectionSettings::rootCertMissingText())
        QVERIFY2(c.errorString().contains(s.tls.rootCert), qPrintable(c.errorString()));
}

// Checks that runPgTool hands TLS settings to the tools through PGSSL* environment variables and
// not through arguments. A shell script named pg_dump sits in a temporary folder named by
// KELMORA_PG_BIN. It writes its arguments on one line and then each PGSSL variable it sees,
// sorted, into seen.txt.
void TestTls::toolsGetTlsThroughEnvironment()
{
    QTemporaryDir dir;
    // A stand-in pg_dump that records what it was given.
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString seen = dir.filePath(QStringLiteral("seen.txt"));
    writeFile(bin + QStringLiteral("/pg_dump"),
        QStringLiteral("#!/bin/sh\n{ echo \"ARGS $*\"; env | grep '^PGSSL' | sort; } > '%1'\n").arg(seen).toUtf8());
    // Read and execute rights for the owner are enough for the script to be run.
    QVERIFY(QFile::setPermissions(bin + QStringLiteral("/pg_dump"), QFile::ReadOwner | QFile::ExeOwner));
    const QByteArray oldBin = qgetenv("KELMORA_PG_BIN");
    qputenv("KELMORA_PG_BIN", bin.toUtf8());
    // The guard puts KELMORA_PG_BIN back on any exit, including an early return from a failed
    // QVERIFY, so later tests see it as it was.
    const auto restoreBin = qScopeGuard([&] {
        if (oldBin.isEmpty())
            qunsetenv("KELMORA_PG_BIN");
        else
            qputenv("KELMORA_PG_BIN", oldBin);
    });
    // Cleared in this process, so every PGSSL line the script records comes from runPgTool and not
    // from the inherited environment.
    for (const char* name : {"PGSSLMODE", "PGSSLROOTCERT", "PGSSLCERT", "PGSSLKEY"})
        qunsetenv(name);
    // The space in "my ca.crt" shows that the path reaches the tool whole.
    const QString ca = dir.filePath(QStringLiteral("my ca.crt"));
    const QString cert = dir.filePath(QStringLiteral("me.crt"));
    const QString key = dir.filePath(QStringLiteral("me.key"));
    writeFile(ca);
    writeFile(cert);
    writeFile(key);
    ConnectionSettings s
        = ConnectionSettings::fromKeyValues(QStringLiteral("host=127.0.0.1;port=1"), QStringLiteral("x"));
    s.tls = {QStringLiteral("verify-full"), ca, cert, key};
    QString out, error;
    QVERIFY2(BackupEngine::runPgTool(s, QStringLiteral("pg_dump"), {QStringLiteral("--schema-only")}, &out, &error),
        qPrintable(error));
    QFile f(seen);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One ARGS line plus four variables gives 5 lines.
    QCOMPARE(lines.size(), 5);
    // Nothing of it on the command line, which every user of the machine can read.
    QVERIFY2(
        !lines[0].contains(QLatin1String("ssl"), Qt::CaseInsensitive) && !lines[0].contains(ca), qPrintable(lines[0]));
    f.close();
    // The script sorts its output, so the variables appear by name: CERT, KEY, MODE, ROOTCERT.
    QCOMPARE(lines.mid(1),
        QStringList({QStringLiteral("PGSSLCERT=") + cert, QStringLiteral("PGSSLKEY=") + key,
            QStringLiteral("PGSSLMODE=verify-full"), QStringLiteral("PGSSLROOTCERT=") + ca}));

    // Without the keys the tool gets nothing of them.
    QVERIFY(QFile::remove(seen));
    // An empty Tls sets none of the variables, which leaves only the ARGS line.
    s.tls = {};
    QVERIFY2(BackupEngine::runPgTool(s, QStringLiteral("pg_dump"), {}, &out, &error), qPrintable(error));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1);
    f.close();

    // A missing authority file stops the tool before it starts.
    QVERIFY(QFile::remove(seen));
    s.tls = {QStringLiteral("verify-full"), dir.filePath(QStringLiteral("gone.crt")), QString(), QString()};
    QVERIFY(!BackupEngine::runPgTool(s, QStringLiteral("pg_dump"), {}, &out, &error));
    QVERIFY2(error.startsWith(ConnectionSettings::rootCertMissingText()), qPrintable(error));
    // No seen.txt means the script never ran.
    QVERIFY(!QFile::exists(seen));
}

// Runs tavrin with an authority file that does not exist. It must exit with code 1, name the file
// on stderr, and write no Config.ini.
void TestTls::tavrinRefusesMissingAuthority()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Config.ini"));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // Port 1 has no server: the refusal comes before any connection.
    p.start(QStringLiteral(KELMORA_BIN_DIR "/tavrin"),
        {QStringLiteral("--config"), ini, QStringLiteral("--server"), QStringLiteral("127.0.0.1:1"),
            QStringLiteral("--database"), QStringLiteral("stock"), QStringLiteral("--sslmode"),
            QStringLiteral("verify-full"), QStringLiteral("--sslrootcert"), QStringLiteral("nowhere.crt")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // The relative "nowhere.crt" appears as an absolute path under the working folder, right after
    // the refusal text.
    QVERIFY2(err.contains(ConnectionSettings::rootCertMissingText() + dir.filePath(QStringLiteral("nowhere.crt"))),
        qPrintable(err));
    QVERIFY(!QFile::exists(ini));
}

void TestTls::verifiedConnection_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("withAuthority");
    QTest::addColumn<bool>("authorityVerified");
    QTest::addColumn<bool>("hostVerified");
    QTest::newRow("verify-full by address") << "127.0.0.1"
                                            << "verify-full" << true << true << true;
    QTest::newRow("verify-full by name") << "localhost"
                                         << "verify-full" << true << true << true;
    // verify-ca checks the authority only: an address the certificate does not name passes.
    QTest::newRow("verify-ca, other address") << "127.0.0.2"
                                              << "verify-ca" << true << true << false;
    // require without an authority file still encrypts, but verifies neither the authority nor the
    // host name.
    QTest::newRow("require") << "127.0.0.1"
                             << "require" << false << false << false;
}

// Opens a session on the TLS server for each row and compares what ConnectionProbe::readSecurity
// reports with the row. Host and mode are replaced per row, and the authority is set only when the
// row asks for it.
void TestTls::verifiedConnection()
{
    QFETCH(QString, host);
    QFETCH(QString, mode);
    QFETCH(bool, withAuthority);
    QFETCH(bool, authorityVerified);
    QFETCH(bool, hostVerified);
    ConnectionSettings s;
    QString caDir;
    REQUIRE_TLS_SERVER(s, caDir);
    s.host = host;
    s.tls.mode = mode;
    if (withAuthority)
        s.tls.rootCert = caDir + QStringLiteral("/ca.crt");
    Connection c;
    QVERIFY2(c.open(s), qPrintable(c.errorString()));
    // Encryption is confirmed on the server side as well as through the client's own report.
    QCOMPARE(sslOfSession(c), QStringLiteral("ssl"));
    ConnectionProbe::Security security;
    QString error;
    QVERIFY2(ConnectionProbe::readSecurity(c, &security, &error), qPrintable(error));
    QVERIFY(security.server);
    QVERIFY(security.encrypted);
    QVERIFY(security.protocol.startsWith(QLatin1String("TLS")));
    QCOMPARE(security.authorityVerified, authorityVerified);
    QCOMPARE(security.hostVerified, hostVerified);
}

// Connects under verify-full through an authority path holding a space, an apostrophe and a
// backslash. These must be quoted or escaped for the path to survive inside one options string.
void TestTls::authorityPathNeedsQuoting()
{
    ConnectionSettings s;
    QString caDir;
    REQUIRE_TLS_SERVER(s, caDir);
    QTemporaryDir dir;
    // The driver hands the options to the library as one string.
    const QString ca = dir.filePath(QStringLiteral("my certs/it's ca\\.crt"));
    QVERIFY(QDir().mkpath(QFileInfo(ca).absolutePath()));
    // A copy of the working ca.crt, so the path is the only difference from a connection that
    // succeeds.
    QVERIFY(QFile::copy(caDir + QStringLiteral("/ca.crt"), ca));
    s.tls = {QStringLiteral("verify-full"), ca, QString(), QString()};
    Connection c;
    QVERIFY2(c.open(s), qPrintable(c.errorString()));
    QCOMPARE(sslOfSession(c), QStringLiteral("ssl"));
}

void TestTls::refusedByServer_data()
{
    QTest::addColumn<bool>("plainServer"); // else the TLS server
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("authority"); // file in the CA folder
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("library"); // part of the client library's own text
    // other-ca.crt did not sign the server's certificate, so both verify-ca and verify-full reject
    // it.
    QTest::newRow("another authority, verify-full")
        << false << "127.0.0.1"
        << "verify-full"
        << "other-ca.crt" << ConnectionSettings::untrustedCertText() << "certificate verify failed";
    QTest::newRow("another authority, verify-ca")
        << false << "127.0.0.1"
        << "verify-ca"
        << "other-ca.crt" << ConnectionSettings::untrustedCertText() << "certificate verify failed";
    QTest::newRow("host not in the certificate")
        << false << "127.0.0.2"
        << "verify-full"
        << "ca.crt" << ConnectionSettings::hostMismatchText() << "does not match host name";
    // Plain-server rows use the server from KELMORA_TEST_PG, which offers no TLS.
    QTest::newRow("require, server without TLS")
        << true << "127.0.0.1"
        << "require"
        << "" << ConnectionSettings::noTlsText() << "server does not support SSL";
    QTest::newRow("verify-full, server without TLS")
        << true << "127.0.0.1"
        << "verify-full"
        << "ca.crt" << ConnectionSettings::noTlsText() << "server does not support SSL";
    // Under disable, the TLS-only server turns the unencrypted session away.
    QTest::newRow("disable, server wants TLS") << false << "127.0.0.1"
                                               << "disable"
                                               << "" << ConnectionSettings::serverNeedsTlsText() << "no encryption";
}

// Each row must fail with the same cause in three places: Connection::open, ConnectionProbe::probe
// and PgSwap::Server::open. The library column checks that the client library's own text is kept
// in the error.
void TestTls::refusedByServer()
{
    QFETCH(bool, plainServer);
    QFETCH(QString, host);
    QFETCH(QString, mode);
    QFETCH(QString, authority);
    QFETCH(QString, cause);
    QFETCH(QString, library);
    ConnectionSettings s;
    QString caDir;
    // Runs for plain-server rows too, because caDir is needed to build the authority path.
    REQUIRE_TLS_SERVER(s, caDir);
    if (plainServer) {
        if (qEnvironmentVariableIsEmpty("KELMORA_TEST_PG"))
            KELMORA_SKIP_OR_FAIL(QStringLiteral("KELMORA_TEST_PG is not set"));
        // Replaces the TLS server's settings entirely. Host, mode and authority are then set from
        // the row as for the other rows.
        s = ConnectionSettings::fromKeyValues(qEnvironmentVariable("KELMORA_TEST_PG"), QStringLiteral("postgres"));
    }
    s.host = host;
    s.tls.mode = mode;
    if (!authority.isEmpty())
        s.tls.rootCert = caDir + QLatin1Char('/') + authority;
    Connection c;
    QVERIFY(!c.open(s));
    QVERIFY(!c.isOpen());
    QVERIFY2(c.errorString().startsWith(cause), qPrintable(c.errorString()));
    QVERIFY2(c.errorString().contains(library), qPrintable(c.errorString()));
    QVERIFY(ConnectionSettings::isTlsRefusal(c.errorString()));
    // The dialog's test says the same.
    QString detail;
    // A TLS refusal counts as Unreachable, and the detail starts with the same cause.
    QCOMPARE(ConnectionProbe::probe(s, &detail), ConnectionProbe::Result::Unreachable);
    QVERIFY2(detail.startsWith(cause), qPrintable(detail));
    // So does the server connection of restore and setup: never a weaker TLS.
    PgSwap::Server swap;
    QVERIFY(!swap.open(s));
    QVERIFY2(swap.errorString().startsWith(cause), qPrintable(swap.errorString()));
}

// Creates a fresh database under verify-full, backs it up and restores it, checking that each
// session is encrypted. It then checks that a dump under a wrong authority fails and leaves no
// file.
void TestTls::backupAndRestoreUnderVerifyFull()
{
    ConnectionSettings s;
    QString caDir;
    REQUIRE_TLS_SERVER(s, caDir);
    QTemporaryDir dir;
    // Only the database name comes from freshSettings; server and user stay those of the TLS
    // server.
    s.database = TestDatabase::freshSettings(dir.path()).database;
    s.tls = verifyFull(caDir);
    DatabaseSetup setup;
    QVERIFY2(setup.create(s, {}), qPrintable(setup.errorString()));
    // Declared after create, so a failed create returns before any drop is set up. The guard
    // connects to "postgres" because a session cannot drop its own database, and FORCE ends the
    // sessions still open on it.
    const auto dropDatabase = qScopeGuard([&] {
        ConnectionSettings admin = s;
        admin.database = QStringLiteral("postgres");
        Connection a;
        if (a.open(admin))
            a.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(s.database));
    });

    DataModule dm;
    QVERIFY2(dm.connect(s), qPrintable(dm.errorString()));
    QCOMPARE(sslOfSession(dm.connection()), QStringLiteral("ssl"));
    ConnectionProbe::Security security;
    QString detail;
    // probe also fills security, which must report encryption and a verified host.
    QCOMPARE(ConnectionProbe::probe(s, &detail, &security), ConnectionProbe::Result::Ok);
    QVERIFY(security.encrypted && security.hostVerified);

    const QString file = dir.filePath(QStringLiteral("tls.back"));
    QString error;
    QVERIFY2(BackupEngine::write(s, file, &error), qPrintable(error));
    QVERIFY(BackupEngine::isPgDump(file));

    // Something the backup does not hold, gone again after the restore.
    QVERIFY2(dm.connection().exec(QStringLiteral("CREATE TABLE tls_after_backup (x int)")),
        qPrintable(dm.connection().errorString()));
    ScriptedMessenger messenger;
    // r.connected must be true after the restore, and the module's new session must again be
    // encrypted.
    const RestoreEngine::Result r = RestoreEngine::run(dm, file);
    QVERIFY2(r.outcome == RestoreEngine::Outcome::Restored, qPrintable(r.error));
    QVERIFY(r.connected);
    QCOMPARE(sslOfSession(dm.connection()), QStringLiteral("ssl"));
    QSqlQuery q(dm.connection().db());
    // to_regclass gives NULL for a missing table, so the first column is true once the table
    // created after the backup is gone. A non-zero OperList count shows that the data came back.
    QVERIFY(q.exec(QStringLiteral("SELECT to_regclass('tls_after_backup') IS NULL, count(*) FROM OperList")));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toBool());
    QVERIFY(q.value(1).toInt() > 0);
    // Drops the query, so no result stays open on the module's connection before the later steps
    // and the disconnect.
    q = QSqlQuery();

    // The dump goes under the same settings: an authority that did not sign the
    // server's certificate stops it.
    ConnectionSettings wrong = s;
    // Only the authority changes; mode and host stay as in s.
    wrong.tls.rootCert = caDir + QStringLiteral("/other-ca.crt");
    const QString other = dir.filePath(QStringLiteral("other.back"));
    QVERIFY(!BackupEngine::write(wrong, other, &error));
    QVERIFY2(error.contains(ConnectionSettings::untrustedCertText()), qPrintable(error));
    // A failed dump leaves no backup file behind.
    QVERIFY(!QFile::exists(other));
    dm.disconnect();
}

// Runs tavrin under verify-full with a relative authority path and checks the stored keys. It then
// connects with them, and finally shows that kelmora-cli refuses the file once its authority is
// changed.
void TestTls::tavrinWritesTls()
{
    ConnectionSettings s;
    QString caDir;
    REQUIRE_TLS_SERVER(s, caDir);
    QTemporaryDir dir;
    const QString name = TestDatabase::freshSettings(dir.path()).database;
    const QString ini = dir.filePath(QStringLiteral("Config.ini"));
    QVERIFY(QFile::copy(caDir + QStringLiteral("/ca.crt"), dir.filePath(QStringLiteral("ca.crt"))));
    QProcess p;
    // The authority is named relative to where tavrin runs.
    p.setWorkingDirectory(dir.path());
    // The server is reached as "localhost", a name that verifiedConnection shows the certificate
    // holds, so verify-full can check it.
    p.start(QStringLiteral(KELMORA_BIN_DIR "/tavrin"),
        {QStringLiteral("--config"), ini, QStringLiteral("--server"),
            QStringLiteral("localhost:") + QString::number(s.port), QStringLiteral("--user"), s.user,
            QStringLiteral("--database"), name, QStringLiteral("--sslmode"), QStringLiteral("verify-full"),
            QStringLiteral("--sslrootcert"), QStringLiteral("ca.crt")});
    QVERIFY(p.waitForFinished(120000));
    // Set up before the exit code is checked, so a database tavrin may have created is dropped
    // even when that check fails. s still names the "postgres" database.
    const auto dropDatabase = qScopeGuard([&] {
        Connection a;
        if (a.open(s))
            a.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    });
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    const IniFile file(ini);
    const ConnectionSettings::Tls raw = ConnectionSettings::tlsFromIni(file);
    QCOMPARE(raw.mode, QStringLiteral("verify-full"));
    // tavrin stores the relative "ca.crt" as an absolute path in its working folder.
    QCOMPARE(raw.rootCert, dir.filePath(QStringLiteral("ca.crt")));
    // The program connects with what tavrin wrote, encrypted.
    Connection c;
    QVERIFY2(c.open(ConnectionSettings::fromIni(file)), qPrintable(c.errorString()));
    QCOMPARE(sslOfSession(c), QStringLiteral("ssl"));
    c.close();

    // kelmora-cli reads the same keys: another authority is refused by name.
    {
        // The enclosing block ends this IniFile's life before kelmora-cli reads the file.
        IniFile edit(ini);
        QVERIFY(edit.writeString(
            QStringLiteral("DBconn"), QStringLiteral("sslrootcert"), caDir + QStringLiteral("/other-ca.crt")));
    }
    QProcess cli;
    cli.start(QStringLiteral(KELMORA_BIN_DIR "/kelmora-cli"),
        {QStringLiteral("--config"), ini, QStringLiteral("next-code"), QStringLiteral("1")});
    QVERIFY(cli.waitForFinished(60000));
    // Any non-zero exit passes here, as long as stderr names the untrusted certificate.
    QVERIFY(cli.exitCode() != 0);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(err.contains(ConnectionSettings::untrustedCertText()), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
