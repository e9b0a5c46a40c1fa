#pragma once

#include "connectionsettings.h"
#include "sqlparams.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Databases are swapped on the server by renaming, which cannot be done in one
// transaction: a restore renames the live database aside and the restored copy
// in, the setup renames its new database in. A run killed between two steps
// leaves the configured name missing or refusing connections. So every database
// such a run makes is named <target>_<kind>_<pid>_<host>_<random> and carries a
// record in its comment (what it is for, whether it is complete, who made it);
// and the run keeps a session named after it on the server while it works.
// With these a later run can tell a half-done swap of a killed run from one in
// progress, finish or undo it, and drop what is left.
namespace PgSwap {
// Kinds of temporary database.
inline QString restoreCopy()
{
    return QStringLiteral("rs");
}
inline QString setupCopy()
{
    return QStringLiteral("new");
}
inline QString aside()
{
    return QStringLiteral("old");
}

// A database of a run, as found on the server.
struct TempDb
{
    QString name;
    QString kind; // rs, new, old
    QString tag; // <pid>_<host key>_<random>, the run's mark
    QString hostKey;
    qint64 pid = 0;
    QString target; // from the record or the run's other databases; empty when not known
    QString state; // filling, complete, aside; empty without a record
    QString host;
    bool allowConnections = true;
    bool alive = false;
};

// What a run knows of one target name on the server.
struct Scan
{
    bool targetExists = false;
    bool targetAllowsConnections = false;
    QString targetTag; // a restored copy renamed in keeps its record until the run clears it
    bool targetTagAlive = false;
    QList<TempDb> temps; // those that belong to the target
};

// The name of a database of the run with this tag.
QString tempName(const QString& target, const QString& kind, const QString& tag);

// A session on the server's maintenance database, named after the run so that
// other runs see it is alive. Statements run on it one by one (CREATE and
// ALTER DATABASE cannot run in a transaction).
class Server
{
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // tag: the run's mark; empty makes a new one for this process.
    bool open(const ConnectionSettings& settings, const QString& tag = QString());
    void close();
    QString tag() const { return m_tag; }
    QString errorString() const { return m_error; }
    QSqlDatabase db() const;

    bool exec(const QString& sql, const SqlParams& params = {});
    // Database names below are plain identifiers checked by the caller; they
    // are the only text that is not a bound value.
    bool createDatabase(const QString& name);
    bool rename(const QString& from, const QString& to);
    bool drop(const QString& name);
    bool allowConnections(const QString& name, bool allow);
    // Writes the run's record on a database of the run (kind and state), or
    // clears it (empty state).
    bool mark(const QString& name, const QString& kind, const QString& state, const QString& target);
    // Sessions on a database other than this one; -1 on error.
    int sessions(const QString& name);
    // Ends every other session on the database; false on error.
    bool endSessions(const QString& name);

    // What is on the server for the target; false with errorString() on error.
    bool scan(const QString& target, Scan* out);

    // Makes the target usable when a killed run left it missing or refusing
    // connections: the restored or newly set up copy is renamed in when it is
    // complete and the old data was set aside, else the old data is renamed
    // back or let in again. Runs still going are waited for a while.
    // Repaired: the target may be opened again (*message says what was done;
    // empty when a run that was waited for finished).
    enum class Repair { Nothing, Repaired, Busy };
    Repair repair(const QString& target, QString* message, int waitMs = 20000);

    // Repairs the target, then drops the databases that killed runs left for it
    // and clears a record left on it. A complete copy or an aside is dropped
    // only while the target is there and usable. *dropped names what went; false with errorString() when
    // something could not be done (what could was done).
    bool cleanup(const QString& target, QStringList* dropped = nullptr, QString* message = nullptr);

private:
    bool writeRecord(const QString& name, const QString& kind, const QString& state, const QString& target,
        const QString& tag, qint64 pid, const QString& host);

    QString m_name;
    QString m_tag;
    QString m_error;
};

// The repair of DataModule's connection after opening settings.database failed
// with openError: opens the maintenance database with the settings and repairs
// the database. Nothing when the error is not about the database itself or the
// maintenance database cannot be opened.
Server::Repair repair(const ConnectionSettings& settings, const QString& openError, QString* message);

// A run tag for this process with a new random part.
QString newTag();
// The session name other runs look for.
QString sessionName(const QString& tag);
} // namespace PgSwap
