/*
 * Sets up and tears down a throwaway database for each test: a unique name is chosen, the backend
 * creates the schema, and a data module connects and is installed as the program's instance. The
 * constructor stops at the first failing step and keeps its reason, leaving ok false. The
 * destructor uninstalls and disconnects the module before dropping a PostgreSQL database over a
 * separate connection, while a SQLite file goes with the temporary folder.
 */
#include "testdatabase.h"

#include "app/inifile.h"
#include "data/connection.h"
#include "data/databasesetup.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>

namespace {
// Counts the names handed out in this process, so two fixtures made in the same instant still
// differ.
QAtomicInt g_seq;
}

bool TestDatabase::wantPostgres()
{
    return qgetenv("KELMORA_TEST_BACKEND") == "pg";
}

bool TestDatabase::mustReach()
{
    return !wantPostgres() || !qEnvironmentVariableIsEmpty("KELMORA_TEST_REQUIRE_DB");
}

ConnectionSettings TestDatabase::freshSettings(const QString& dir)
{
    // Process id, sequence and a random part keep names apart both across parallel test processes
    // and within one, e.g. kt_4120_0_83517.
    const QString name = QStringLiteral("kt_%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(g_seq.fetchAndAddRelaxed(1))
                             .arg(QRandomGenerator::global()->bounded(100000));
    if (wantPostgres())
        return ConnectionSettings::fromKeyValues(QString::fromLocal8Bit(qgetenv("KELMORA_TEST_PG")), name);
    ConnectionSettings s;
    s.backend = ConnectionSettings::SQLite;
    s.server = QStringLiteral("(Local)");
    s.database = name;
    s.sqlitePath = QDir(dir).absoluteFilePath(name + QStringLiteral(".db"));
    return s;
}

TestDatabase::TestDatabase(bool demo)
{
    if (wantPostgres() && qEnvironmentVariableIsEmpty("KELMORA_TEST_PG")) {
        m_error = QStringLiteral("KELMORA_TEST_PG is not set");
        return;
    }
    m_settings = freshSettings(m_dir.path());
    DatabaseSetup setup;
    DatabaseSetup::Options o;
    o.demo = demo;
    if (!setup.create(m_settings, o)) {
        m_error = setup.errorString();
        return;
    }
    m_dm = std::make_unique<DataModule>();
    if (!m_dm->connect(m_settings)) {
        m_error = m_dm->errorString();
        return;
    }
    // Installed only after a successful connect, so a failed fixture never becomes the program's
    // instance.
    DataModule::setInstance(m_dm.get());
    m_ok = true;
}

TestDatabase::~TestDatabase()
{
    // Cleared only if still this fixture's, so a later fixture that installed its own module is
    // left alone.
    if (DataModule::instance() == m_dm.get())
        DataModule::setInstance(nullptr);
    if (m_dm)
        m_dm->disconnect();
    m_dm.reset();
    // The drop runs from the postgres database because a database cannot be dropped while
    // connected to it; FORCE also ends other sessions, such as those from openAnother.
    if (m_ok && m_settings.isPostgres()) {
        ConnectionSettings admin = m_settings;
        admin.database = QStringLiteral("postgres");
        Connection a;
        if (a.open(admin))
            a.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_settings.database));
    }
}

QString TestDatabase::configPath() const
{
    const QString path = QDir(m_dir.path()).absoluteFilePath(QStringLiteral("Config.ini"));
    // Written only once; later calls return the existing file unchanged.
    if (!QFile::exists(path)) {
        IniFile ini(path);
        if (m_settings.isPostgres()) {
            ini.writeString(QStringLiteral("DBconn"), QStringLiteral("server"),
                m_settings.host + QLatin1Char(':') + QString::number(m_settings.port));
            ini.writeString(QStringLiteral("DBconn"), QStringLiteral("user"), m_settings.user);
            ini.writeString(QStringLiteral("DBconn"), QStringLiteral("password"), m_settings.password);
        } else {
            ini.writeString(QStringLiteral("DBconn"), QStringLiteral("server"), QStringLiteral("(Local)"));
        }
        ini.writeString(QStringLiteral("DBconn"), QStringLiteral("Database"),
            m_settings.isPostgres() ? m_settings.database : m_settings.sqlitePath);
    }
    return path;
}

std::unique_ptr<Connection> TestDatabase::openAnother() const
{
    auto c = std::make_unique<Connection>();
    if (!c->open(m_settings))
        return nullptr;
    return c;
}
