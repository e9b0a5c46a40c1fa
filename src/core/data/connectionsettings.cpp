/*
 * Builds ConnectionSettings from the DBconn section of Config.ini, from separate values or from a
 * key=value string, choosing the embedded SQLite file or a PostgreSQL server by the server value.
 * TLS keys are read raw by tlsFromIni(), their paths resolved by fromValues() or fromKeyValues(),
 * checked by checkTls() before a connection is tried, and turned into driver options by
 * tlsConnectOptions(). tlsCauseText() maps the client library's failure messages to operator
 * texts, and isTlsRefusal() recognises any of those texts. writeDbConn() stores the keys after
 * narrowing the file to its owner.
 */
#include "connectionsettings.h"

#include "app/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

bool ConnectionSettings::isEmbeddedServer(const QString& server)
{
    // Spaces are ignored and (Local) matches in any case, so an empty value and " (local) " both
    // select the embedded file.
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
    // Missing keys give the embedded database klSQLdept, user sa and port 5432; the ini's own path
    // anchors relative file names.
    return fromValues(ini.path(), ini.readString(section, QStringLiteral("server"), QStringLiteral("(Local)")),
        ini.readString(section, QStringLiteral("Database"), QStringLiteral("klSQLdept")),
        ini.readString(section, QStringLiteral("user"), QStringLiteral("sa")),
        ini.readString(section, QStringLiteral("password")), ini.readInteger(section, QStringLiteral("port"), 5432),
        tlsFromIni(ini));
}

namespace {
const QString kDbConn = QStringLiteral("DBconn");
const QString kSslMode = QStringLiteral("sslmode");
const QString kSslRootCert = QStringLiteral("sslrootcert");
const QString kSslCert = QStringLiteral("sslcert");
const QString kSslKey = QStringLiteral("sslkey");

// A conninfo value in single quotes, as the client library reads it.
QString quoted(const QString& value)
{
    QString v = value;
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again: a'b\c becomes 'a\'b\\c'.
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// A file the client library is to read, checked before any connection is tried.
bool readableFile(const QString& path, const QString& cause, QString* error)
{
    QFile f(path);
    // The file is actually opened, so a path that exists but cannot be read is refused as well.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        *error = cause + path;
        return false;
    }
    // The driver passes its options separated by ';' and cannot quote one.
    if (path.contains(QLatin1Char(';'))) {
        *error = cause + path + QStringLiteral("（路径中不能含有分号）");
        return false;
    }
    return true;
}
} // namespace

ConnectionSettings::Tls ConnectionSettings::tlsFromIni(const IniFile& ini)
{
    Tls t;
    // Only trimmed: the mode keeps its case and the paths stay relative until fromValues()
    // resolves them.
    t.mode = ini.readString(kDbConn, kSslMode).trimmed();
    t.rootCert = ini.readString(kDbConn, kSslRootCert).trimmed();
    t.cert = ini.readString(kDbConn, kSslCert).trimmed();
    t.key = ini.readString(kDbConn, kSslKey).trimmed();
    return t;
}

QString ConnectionSettings::resolveFile(const QString& configPath, const QString& file)
{
    const QString f = file.trimmed();
    if (f.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(f))
        return QDir::cleanPath(f);
    // Without a config path, relative names are taken from the working directory; otherwise from
    // the config file's folder, so certs/ca.pem beside a Config.ini in /opt/app gives
    // /opt/app/certs/ca.pem.
    const QDir dir = configPath.isEmpty() ? QDir::current() : QFileInfo(configPath).absoluteDir();
    return QDir::cleanPath(dir.absoluteFilePath(f));
}

const QStringList& ConnectionSettings::tlsModes()
{
    static const QStringList modes {QStringLiteral("disable"), QStringLiteral("prefer"), QStringLiteral("require"),
        QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

bool ConnectionSettings::checkTls(QString* error) const
{
    // The embedded file, and a server with no TLS key set, need nothing checked.
    if (!isPostgres() || tls.isEmpty())
        return true;
    // An unknown mode would otherwise leave the library to refuse it with its own words.
    if (!tls.mode.isEmpty() && !tlsModes().contains(tls.mode)) {
        *error = badModeText() + tls.mode + QStringLiteral("（可用：") + tlsModes().join(QStringLiteral("、"))
            + QStringLiteral("）");
        return false;
    }
    // With TLS disabled the named files are not checked.
    if (tls.mode == QLatin1String("disable"))
        return true;
    // Named but missing, the library would go on without the file under the weaker
    // modes: the operator asked for it, so it is refused under every mode.
    if (!tls.rootCert.isEmpty() && !readableFile(tls.rootCert, rootCertMissingText(), error))
        return false;
    if (!tls.cert.isEmpty() && !readableFile(tls.cert, clientCertText(), error))
        return false;
    if (!tls.key.isEmpty() && !readableFile(tls.key, clientCertText(), error))
        return false;
    return true;
}

QString ConnectionSettings::tlsConnectOptions() const
{
    QStringList parts;
    if (!tls.mode.isEmpty())
        parts << kSslMode + QLatin1Char('=') + quoted(tls.mode);
    if (!tls.rootCert.isEmpty())
        parts << kSslRootCert + QLatin1Char('=') + quoted(tls.rootCert);
    if (!tls.cert.isEmpty())
        parts << kSslCert + QLatin1Char('=') + quoted(tls.cert);
    if (!tls.key.isEmpty())
        parts << kSslKey + QLatin1Char('=') + quoted(tls.key);
    // Empty keys are left out, so settings with no TLS key give an empty string and the library
    // keeps its defaults.
    return parts.join(QLatin1Char(';'));
}

bool ConnectionSettings::isTlsRefusal(const QString& errorText)
{
    // The texts followed by a path end in a colon; cut off, they match both a checkTls() message
    // (text plus path) and the shortened form that tlsCauseText() returns.
    const QString causes[] = {noTlsText(), untrustedCertText(), hostMismatchText(), rootCertMissingText().chopped(1),
        clientCertText().chopped(1), badModeText().chopped(1), serverNeedsTlsText()};
    for (const QString& cause : causes)
        if (errorText.startsWith(cause))
            return true;
    return false;
}

QString ConnectionSettings::tlsCauseText(const QString& libraryText)
{
    const auto has = [&](const char* text) { return libraryText.contains(QLatin1String(text), Qt::CaseInsensitive); };
    if (has("server does not support SSL"))
        return noTlsText();
    if (has("does not match host name") || has("could not get server's host name"))
        return hostMismatchText();
    // Tested before the plain "certificate file" phrase below, which "root certificate file" would
    // also match.
    if (has("root certificate file"))
        return rootCertMissingText().chopped(1);
    if (has("certificate verify failed"))
        return untrustedCertText();
    if (has("certificate file") || has("private key file") || has("certificate present, but not private key"))
        return clientCertText().chopped(1);
    if (has("invalid sslmode value"))
        return badModeText().chopped(1);
    if (has("pg_hba.conf") && has("no encryption"))
        return serverNeedsTlsText();
    return QString();
}

ConnectionSettings ConnectionSettings::fromValues(const QString& configPath, const QString& server,
    const QString& database, const QString& user, const QString& password, int port, const Tls& tls)
{
    ConnectionSettings s;
    // Lower-cased so that VERIFY-FULL compares equal to the names in tlsModes().
    s.tls.mode = tls.mode.trimmed().toLower();
    s.tls.rootCert = resolveFile(configPath, tls.rootCert);
    s.tls.cert = resolveFile(configPath, tls.cert);
    s.tls.key = resolveFile(configPath, tls.key);
    s.password = password;
    s.database = database;
    s.server = server;
    // A blank user falls back to sa; a non-blank one is kept untrimmed.
    s.user = user.trimmed().isEmpty() ? QStringLiteral("sa") : user;
    if (isEmbeddedServer(s.server)) {
        s.backend = SQLite;
        const QString db = s.database.trimmed();
        if (!db.isEmpty()) {
            const QDir dir = QFileInfo(configPath).absoluteDir();
            // A name with no slash, backslash or dot is bare and gets .db added: shop becomes
            // shop.db beside Config.ini, while shop.v2 or data/shop is taken as written, relative
            // to that folder.
            const bool bare
                = !db.contains(QLatin1Char('/')) && !db.contains(QLatin1Char('\\')) && !db.contains(QLatin1Char('.'));
            s.sqlitePath = bare ? dir.absoluteFilePath(db + QLatin1String(".db")) : dir.absoluteFilePath(db);
        }
    } else {
        s.backend = PostgreSQL;
        QString host = s.server.trimmed();
        // A port in the server value overrides the port key: pg:6000 gives host pg and port 6000;
        // pg:x gives host pg with the key's port.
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
    // Parts without '=' and unknown keys are skipped, key names match in any case, a repeated key
    // takes its last value, a port that is not a number becomes 0, and relative TLS paths resolve
    // against the working directory.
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
        else if (k == kSslMode)
            s.tls.mode = v.toLower();
        else if (k == kSslRootCert)
            s.tls.rootCert = resolveFile(QString(), v);
        else if (k == kSslCert)
            s.tls.cert = resolveFile(QString(), v);
        else if (k == kSslKey)
            s.tls.key = resolveFile(QString(), v);
    }
    // Rebuilt from host and port, e.g. pg:6000, so server is never empty or (Local) and cannot
    // read as the embedded file.
    s.server = s.host + QLatin1Char(':') + QString::number(s.port);
    return s;
}

bool ConnectionSettings::restrictToOwner(const QString& path, QString* error)
{
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    QFile f(path);
    // Created with the narrow permissions, so the file is never readable by others, not even briefly.
    if (!f.exists()) {
        // NewOnly makes the open fail rather than reuse a file that appeared after the exists()
        // check.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, owner)) {
            *error = f.errorString();
            return false;
        }
        f.close();
    }
    // An existing file is narrowed here; a new one already has these permissions.
    if (!f.setPermissions(owner)) {
        *error = f.errorString();
        return false;
    }
    return true;
}

bool ConnectionSettings::writeDbConn(const QString& configPath, const QString& server, const QString& database,
    const QString& password, const QString& user, QString* error, const Tls& tls)
{
    if (!restrictToOwner(configPath, error))
        return false;
    // Later writes replace the file through a temporary copy that keeps these permissions.
    IniFile ini(configPath);
    const QString sec = QStringLiteral("DBconn");
    // An empty server is stored as (Local), which fromIni() reads back as the embedded database.
    bool ok = ini.writeString(sec, QStringLiteral("server"), server.isEmpty() ? QStringLiteral("(Local)") : server);
    // ok short-circuits: after the first failed write no later key is written, and the error is
    // taken from the ini.
    ok = ok && ini.writeString(sec, QStringLiteral("Database"), database);
    ok = ok && ini.writeString(sec, QStringLiteral("password"), password);
    if (!user.isEmpty())
        ok = ok && ini.writeString(sec, QStringLiteral("user"), user);
    const std::pair<QString, QString> tlsKeys[] = {{kSslMode, tls.mode.trimmed().toLower()},
        {kSslRootCert, tls.rootCert.trimmed()}, {kSslCert, tls.cert.trimmed()}, {kSslKey, tls.key.trimmed()}};
    // A cleared TLS key is written empty only when the file already has it, so unused keys are
    // never added.
    for (const auto& [key, value] : tlsKeys)
        if (!value.isEmpty() || ini.hasKey(sec, key))
            ok = ok && ini.writeString(sec, key, value);
    if (!ok)
        *error = ini.errorString();
    return ok;
}
