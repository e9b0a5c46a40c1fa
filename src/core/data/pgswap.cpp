#include "pgswap.h"
#include "connection.h"

#include "runmark.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {
QAtomicInt g_psCounter;

// The part of the target a temporary's name keeps: with the run's mark the
// name stays within the server's 63 characters.
QString psPrefix(const QString& target)
{
    return target.left(36);
}

bool psPlain(const QString& name)
{
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (const QChar ch : name)
        if (ch.unicode() > 127 || !(ch.isLetterOrNumber() || ch == QLatin1Char('_')))
            return false;
    return true;
}

const QRegularExpression& psNamePattern()
{
    static const QRegularExpression re(QStringLiteral("^(.+)_(rs|new|old)_(([0-9a-z]+)_([0-9a-z]{6})_[0-9a-z]+)$"));
    return re;
}

struct PsRecord
{
    bool valid = false;
    QString kind, state, target, host, tag;
    qint64 pid = 0;
};

PsRecord psParse(const QString& comment)
{
    PsRecord r;
    if (!comment.startsWith(QLatin1Char('{')))
        return r;
    const QJsonObject o = QJsonDocument::fromJson(comment.toUtf8()).object();
    if (!o.contains(QStringLiteral("kelmora")))
        return r;
    r.valid = true;
    r.kind = o.value(QStringLiteral("kelmora")).toString();
    r.state = o.value(QStringLiteral("state")).toString();
    r.target = o.value(QStringLiteral("target")).toString();
    r.host = o.value(QStringLiteral("host")).toString();
    r.tag = o.value(QStringLiteral("tag")).toString();
    r.pid = qint64(o.value(QStringLiteral("pid")).toDouble());
    return r;
}

// A run is alive while its session is on the server; on this host its process
// must also still be there (the server may take a moment to see a killed
// client go, and a pid alone may have been reused).
bool psAlive(const QString& tag, const QString& hostKey, qint64 pid, const QSet<QString>& sessions)
{
    if (!sessions.contains(PgSwap::sessionName(tag)))
        return false;
    return hostKey != RunMark::hostKey() || RunMark::processAlive(pid);
}

QString psTagHostKey(const QString& tag)
{
    const QStringList parts = tag.split(QLatin1Char('_'));
    return parts.size() == 3 ? parts[1] : QString();
}

qint64 psTagPid(const QString& tag)
{
    return tag.section(QLatin1Char('_'), 0, 0).toLongLong(nullptr, 36);
}

QString psBusyText(const QString& target, const PgSwap::TempDb& t)
{
    return QStringLiteral("数据库 %1 正在由另一程序恢复或创建（主机 %2，进程 %3），请稍后再试。")
        .arg(target, t.host.isEmpty() ? t.hostKey : t.host)
        .arg(t.pid);
}
} // namespace

namespace PgSwap {

QString newTag()
{
    return QStringLiteral("%1_%2_%3")
        .arg(QString::number(RunMark::pid(), 36), RunMark::hostKey(),
            QString::number(QRandomGenerator::global()->bounded(1679616), 36));
}

QString sessionName(const QString& tag)
{
    return QStringLiteral("kelmora:") + tag;
}

QString tempName(const QString& target, const QString& kind, const QString& tag)
{
    return psPrefix(target) + QLatin1Char('_') + kind + QLatin1Char('_') + tag;
}

Server::Server() = default;

Server::~Server()
{
    close();
}

QSqlDatabase Server::db() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Server::open(const ConnectionSettings& settings, const QString& tag)
{
    close();
    // The same TLS as the program's own connection: never a weaker one for the swap.
    if (!settings.checkTls(&m_error))
        return false;
    m_tag = tag.isEmpty() ? newTag() : tag;
    m_name = QStringLiteral("kelmora_swap_%1").arg(g_psCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    db.setDatabaseName(QStringLiteral("postgres"));
    QString options = QStringLiteral("connect_timeout=10;application_name=") + sessionName(m_tag);
    if (const QString tls = settings.tlsConnectOptions(); !tls.isEmpty())
        options += QLatin1Char(';') + tls;
    db.setConnectOptions(options);
    if (!db.open()) {
        m_error = Connection::connectErrorText(db.lastError());
        db = QSqlDatabase();
        close();
        return false;
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
    return true;
}

void Server::close()
{
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

bool Server::exec(const QString& sql, const SqlParams& params)
{
    QSqlQuery q(db());
    if (!Sql::exec(q, sql, params)) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}

bool Server::createDatabase(const QString& name)
{
    return exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name));
}

bool Server::rename(const QString& from, const QString& to)
{
    return exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(from, to));
}

bool Server::drop(const QString& name)
{
    return exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

bool Server::allowConnections(const QString& name, bool allow)
{
    return exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2")
                    .arg(name, allow ? QStringLiteral("true") : QStringLiteral("false")));
}

bool Server::mark(const QString& name, const QString& kind, const QString& state, const QString& target)
{
    return writeRecord(name, kind, state, target, m_tag, RunMark::pid(), RunMark::hostName());
}

bool Server::writeRecord(const QString& name, const QString& kind, const QString& state, const QString& target,
    const QString& tag, qint64 pid, const QString& host)
{
    if (state.isEmpty())
        return exec(QStringLiteral("COMMENT ON DATABASE %1 IS NULL").arg(name));
    QJsonObject o;
    o.insert(QStringLiteral("kelmora"), kind);
    o.insert(QStringLiteral("state"), state);
    o.insert(QStringLiteral("target"), target);
    o.insert(QStringLiteral("host"), host);
    o.insert(QStringLiteral("pid"), double(pid));
    o.insert(QStringLiteral("tag"), tag);
    // COMMENT takes no parameters; the record holds only plain names, digits
    // and the sanitised host name, and quotes are doubled all the same.
    QString text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return exec(QStringLiteral("COMMENT ON DATABASE %1 IS '%2'").arg(name, text));
}

int Server::sessions(const QString& name)
{
    QSqlQuery q(db());
    if (!Sql::exec(q,
            QStringLiteral("select count(*) from pg_stat_activity where datname = :n and pid <> pg_backend_pid()"),
            {{QStringLiteral("n"), name}})
        || !q.next()) {
        m_error = q.lastError().text();
        return -1;
    }
    return q.value(0).toInt();
}

bool Server::endSessions(const QString& name)
{
    return exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = :n and pid "
                               "<> pg_backend_pid()"),
        {{QStringLiteral("n"), name}});
}

bool Server::scan(const QString& target, Scan* out)
{
    *out = Scan();
    QSet<QString> live;
    {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select application_name from pg_stat_activity where application_name like "
                                   "'kelmora:%'"))) {
            m_error = q.lastError().text();
            return false;
        }
        while (q.next())
            live.insert(q.value(0).toString());
    }
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select datname, datallowconn, coalesce(shobj_description(oid, 'pg_database'), '') "
                               "from pg_database"))) {
        m_error = q.lastError().text();
        return false;
    }
    QList<TempDb> all;
    QHash<QString, QString> targetOfTag;
    while (q.next()) {
        const QString name = q.value(0).toString();
        const bool allow = q.value(1).toBool();
        const PsRecord rec = psParse(q.value(2).toString());
        if (name == target) {
            out->targetExists = true;
            out->targetAllowsConnections = allow;
            if (rec.valid && !rec.tag.isEmpty()) {
                out->targetTag = rec.tag;
                out->targetTagAlive = psAlive(rec.tag, psTagHostKey(rec.tag), psTagPid(rec.tag), live);
                targetOfTag.insert(rec.tag, target);
            }
            continue;
        }
        const QRegularExpressionMatch m = psNamePattern().match(name);
        if (!m.hasMatch())
            continue;
        TempDb t;
        t.name = name;
        t.kind = m.captured(2);
        t.tag = m.captured(3);
        t.pid = m.captured(4).toLongLong(nullptr, 36);
        t.hostKey = m.captured(5);
        t.allowConnections = allow;
        t.alive = psAlive(t.tag, t.hostKey, t.pid, live);
        if (rec.valid && rec.tag == t.tag) {
            t.target = rec.target;
            t.state = rec.state;
            t.host = rec.host;
            targetOfTag.insert(t.tag, t.target);
        } else if (t.kind != aside() && m.captured(1) == psPrefix(target)) {
            // Killed before its record was written: a copy never filled.
            t.target = target;
        }
        all << t;
    }
    for (TempDb& t : all) {
        // An aside is recorded just after its rename; until then the run's
        // copy tells whose it is.
        if (t.target.isEmpty() && targetOfTag.contains(t.tag))
            t.target = targetOfTag.value(t.tag);
        if (t.target == target)
            out->temps << t;
    }
    return true;
}

Server::Repair Server::repair(const QString& target, QString* message, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    bool waitedFor = false;
    QString done;
    int failures = 0;
    // Each pass looks again: another program may be repairing at the same time,
    // and a step that failed for that reason needs no second try.
    for (;;) {
        Scan s;
        if (!scan(target, &s))
            return Repair::Nothing;
        if (s.targetExists && s.targetAllowsConnections) {
            if (message)
                *message = done;
            return done.isEmpty() && !waitedFor ? Repair::Nothing : Repair::Repaired;
        }
        if (failures > 3)
            return Repair::Nothing;
        const TempDb* busy = nullptr;
        for (const TempDb& t : s.temps)
            if (t.alive)
                busy = &t;
        if (busy || s.targetTagAlive) {
            if (waited.elapsed() >= waitMs) {
                TempDb owner;
                if (busy) {
                    owner = *busy;
                } else {
                    owner.hostKey = psTagHostKey(s.targetTag);
                    owner.pid = psTagPid(s.targetTag);
                }
                if (message)
                    *message = psBusyText(target, owner);
                return Repair::Busy;
            }
            waitedFor = true;
            QThread::msleep(250);
            continue;
        }
        if (s.targetExists) {
            // Connections were shut off for the swap, which never came.
            if (s.temps.isEmpty() && s.targetTag.isEmpty())
                return Repair::Nothing;
            if (allowConnections(target, true)) {
                if (done.isEmpty())
                    done = QStringLiteral(
                        "上次数据恢复在替换数据库 %1 之前中断：数据库保持恢复前的数据，已重新允许连接。")
                               .arg(target);
            } else {
                ++failures;
            }
            continue;
        }
        const TempDb* copy = nullptr;
        const TempDb* old = nullptr;
        for (const TempDb& t : s.temps) {
            if (t.kind == aside())
                old = &t;
            else if (t.state == QLatin1String("complete"))
                copy = &t;
        }
        // A complete copy paired with the aside it replaces goes on; an aside
        // alone comes back; a complete copy alone (a setup) goes on.
        const TempDb* pairedCopy = nullptr;
        for (const TempDb& t : s.temps)
            if (t.kind != aside() && t.state == QLatin1String("complete") && old && t.tag == old->tag)
                pairedCopy = &t;
        if (old && !pairedCopy)
            copy = nullptr;
        else if (pairedCopy)
            copy = pairedCopy;
        if (copy) {
            if (!rename(copy->name, target)) {
                ++failures;
                continue;
            }
            if (copy->kind == setupCopy()) {
                done = QStringLiteral("上次创建数据库 %1 在最后一步中断：新数据库已完整，已完成创建。").arg(target);
            } else {
                done = QStringLiteral("上次数据恢复在替换数据库 %1 时中断：恢复的数据已完整，已完成替换。").arg(target);
                if (pairedCopy)
                    done += QStringLiteral("恢复前的数据暂存于数据库 %1，下次备份、恢复或创建数据库时删除。")
                                .arg(old->name);
            }
            // The aside keeps a record of its own once the copy's is gone; a
            // record left on the target is cleared by the next clean-up.
            if (pairedCopy)
                writeRecord(old->name, aside(), QStringLiteral("aside"), target, old->tag, old->pid, old->host);
            mark(target, QString(), QString(), QString());
            continue;
        }
        if (old) {
            if (!rename(old->name, target)) {
                ++failures;
                continue;
            }
            // Its record came along and stays until it is let in again: with
            // it the next pass still knows the refusal is this swap's.
            if (allowConnections(target, true))
                mark(target, QString(), QString(), QString());
            done = QStringLiteral("上次数据恢复在替换数据库 %1 时中断：已改回原名，数据库保持恢复前的数据。")
                       .arg(target);
            continue;
        }
        return Repair::Nothing;
    }
}

bool Server::cleanup(const QString& target, QStringList* dropped, QString* message)
{
    QString repaired;
    repair(target, &repaired, 0);
    if (message)
        *message = repaired;
    Scan s;
    if (!scan(target, &s))
        return false;
    // A complete copy or an aside of a killed run is dropped only while the
    // target itself is there to use: until then it may be the data. A copy
    // never completed never is.
    const bool usable = s.targetExists && s.targetAllowsConnections;
    bool ok = true;
    QString firstError;
    for (const TempDb& t : s.temps) {
        if (t.alive || (!usable && (t.kind == aside() || t.state == QLatin1String("complete"))))
            continue;
        if (drop(t.name)) {
            if (dropped)
                *dropped << t.name;
        } else {
            ok = false;
            if (firstError.isEmpty())
                firstError = m_error;
        }
    }
    if (usable && !s.targetTag.isEmpty() && !s.targetTagAlive && !mark(target, QString(), QString(), QString())) {
        ok = false;
        if (firstError.isEmpty())
            firstError = m_error;
    }
    if (!ok)
        m_error = firstError;
    return ok;
}

Server::Repair repair(const ConnectionSettings& settings, const QString& openError, QString* message)
{
    if (!settings.isPostgres())
        return Server::Repair::Nothing;
    const QString target = settings.database.trimmed().toLower();
    if (!psPlain(target))
        return Server::Repair::Nothing;
    // The server names the database when it is missing or shut; a server that
    // cannot be reached is not asked twice.
    if (!openError.contains(target, Qt::CaseInsensitive))
        return Server::Repair::Nothing;
    Server server;
    if (!server.open(settings))
        return Server::Repair::Nothing;
    return server.repair(target, message);
}

} // namespace PgSwap
