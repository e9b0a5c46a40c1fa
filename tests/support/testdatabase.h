#pragma once

#include "app/servicecontext.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/connectionsettings.h"
#include "data/datamodule.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A fresh Kelmora database on the backend under test (KELMORA_TEST_BACKEND
// sqlite or pg; PostgreSQL settings from KELMORA_TEST_PG), created with the
// schema and first rows, and a DataModule connected to it and installed as the
// program's. Dropped again when destroyed.
class TestDatabase
{
public:
    explicit TestDatabase(bool demo = false);
    ~TestDatabase();

    // False (with a reason) when the backend cannot be reached; see KELMORA_REQUIRE_DB.
    bool ok() const { return m_ok; }
    QString errorString() const { return m_error; }
    bool isPostgres() const { return m_settings.isPostgres(); }

    DataModule& dataModule() { return *m_dm; }
    // The context the test's services act in: this database, the program's
    // operator and options (which the test sets up as it needs).
    ServiceContext context() { return ServiceContext {m_dm.get(), &Session::current(), &SysOptions::current()}; }
    Connection& connection() { return m_dm->connection(); }
    const ConnectionSettings& settings() const { return m_settings; }
    // A Config.ini in the temporary folder that selects this database.
    QString configPath() const;
    QString dir() const { return m_dir.path(); }

    // Opens a second, independent connection to the same database.
    std::unique_ptr<Connection> openAnother() const;

    static bool wantPostgres();
    // True when a database that cannot be reached must fail the test rather than
    // skip it: always on SQLite, and on PostgreSQL when KELMORA_TEST_REQUIRE_DB is
    // set (scripts/test sets it, so CI cannot pass by skipping).
    static bool mustReach();
    // Settings of a new, unused database (its name is unique); nothing is created.
    static ConnectionSettings freshSettings(const QString& dir);

private:
    QTemporaryDir m_dir;
    ConnectionSettings m_settings;
    std::unique_ptr<DataModule> m_dm;
    bool m_ok = false;
    QString m_error;
};

// The context of the installed data module (the last TestDatabase made), for
// call sites that have no fixture at hand.
inline ServiceContext testContext()
{
    return ServiceContext {DataModule::instance(), &Session::current(), &SysOptions::current()};
}

// Stops the test unless the database is there: a failure when it must be
// reachable, else a skip (PostgreSQL not configured on a developer's machine).
#define KELMORA_SKIP_OR_FAIL(reason)                                                                                   \
    do {                                                                                                               \
        if (TestDatabase::mustReach())                                                                                 \
            QFAIL(qPrintable(reason));                                                                                 \
        QSKIP(qPrintable(reason));                                                                                     \
    } while (0)
#define KELMORA_REQUIRE_DB(tdb)                                                                                        \
    do {                                                                                                               \
        if (!(tdb).ok())                                                                                               \
            KELMORA_SKIP_OR_FAIL((tdb).errorString());                                                                 \
    } while (0)
