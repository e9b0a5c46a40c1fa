#include "connectionsettings.h"

#include "app/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool ConnectionSettings::isEmbeddedServer(const QString& server)
{
    const QString s = server.trimmed();
    return s.isEmpty() || s.compare(QLatin1String("(Local)"), Qt::CaseInsensitive) == 0;
}

QString ConnectionSettings::describe() const
{
    if (backend == SQLite)
        return sqlitePath;
    return host + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + database;
}

ConnectionSettings ConnectionSettings::fromIni(const IniFile& ini)
{
    const QString section = QStringLiteral("DBconn");
    return fromValues(ini.path(), ini.readString(section, QStringLiteral("server"), QStringLiteral("(Local)")),
        ini.readString(section, QStringLiteral("Database"), QStringLiteral("klSQLdept")),
        ini.readString(section, QStringLiteral("user"), QStringLiteral("sa")),
        ini.readString(section, QStringLiteral("password")), ini.readInteger(section, QStringLiteral("port"), 5432));
}

ConnectionSettings ConnectionSettings::fromValues(const QString& configPath, const QString& server,
    const QString& database, const QString& user, const QString& password, int port)
{
    ConnectionSettings s;
    s.password = password;
    s.database = database;
    s.server = server;
    s.user = user.trimmed().isEmpty() ? QStringLiteral("sa") : user;
    if (isEmbeddedServer(s.server)) {
        s.backend = SQLite;
        const QString db = s.database.trimmed();
        if (!db.isEmpty()) {
            const QDir dir = QFileInfo(configPath).absoluteDir();
            const bool bare
                = !db.contains(QLatin1Char('/')) && !db.contains(QLatin1Char('\\')) && !db.contains(QLatin1Char('.'));
            s.sqlitePath = bare ? dir.absoluteFilePath(db + QLatin1String(".db")) : dir.absoluteFilePath(db);
        }
    } else {
        s.backend = PostgreSQL;
        QString host = s.server.trimmed();
        const int colon = host.lastIndexOf(QLatin1Char(':'));
        s.port = port;
        if (colon > 0) {
            bool ok = false;
            const int p = host.mid(colon + 1).toInt(&ok);
            if (ok)
                s.port = p;
            host.truncate(colon);
        }
        s.host = host;
    }
    return s;
}

ConnectionSettings ConnectionSettings::fromKeyValues(const QString& text, const QString& database)
{
    ConnectionSettings s;
    s.backend = PostgreSQL;
    s.host = QStringLiteral("127.0.0.1");
    s.user = QStringLiteral("postgres");
    s.database = database;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString k = part.left(eq).trimmed().toLower();
        const QString v = part.mid(eq + 1).trimmed();
        if (k == QLatin1String("host"))
            s.host = v;
        else if (k == QLatin1String("port"))
            s.port = v.toInt();
        else if (k == QLatin1String("user"))
            s.user = v;
        else if (k == QLatin1String("password"))
            s.password = v;
    }
    s.server = s.host + QLatin1Char(':') + QString::number(s.port);
    return s;
}

bool ConnectionSettings::restrictToOwner(const QString& path, QString* error)
{
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    QFile f(path);
    // Created with the narrow permissions, so the file is never readable by others, not even briefly.
    if (!f.exists()) {
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, owner)) {
            *error = f.errorString();
            return false;
        }
        f.close();
    }
    if (!f.setPermissions(owner)) {
        *error = f.errorString();
        return false;
    }
    return true;
}

bool ConnectionSettings::writeDbConn(const QString& configPath, const QString& server, const QString& database,
    const QString& password, const QString& user, QString* error)
{
    if (!restrictToOwner(configPath, error))
        return false;
    // Later writes replace the file through a temporary copy that keeps these permissions.
    IniFile ini(configPath);
    const QString sec = QStringLiteral("DBconn");
    bool ok = ini.writeString(sec, QStringLiteral("server"), server.isEmpty() ? QStringLiteral("(Local)") : server);
    ok = ok && ini.writeString(sec, QStringLiteral("Database"), database);
    ok = ok && ini.writeString(sec, QStringLiteral("password"), password);
    if (!user.isEmpty())
        ok = ok && ini.writeString(sec, QStringLiteral("user"), user);
    if (!ok)
        *error = ini.errorString();
    return ok;
}
