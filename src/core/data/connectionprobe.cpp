/*
 * Tries connection settings before they are saved: probe() opens a Connection, optionally reads
 * how the server reports the session's TLS, then tests for the operators' table; describe()
 * renders that report as one line for the operator.
 */
#include "connectionprobe.h"

#include "connection.h"

#include <QSqlQuery>

namespace ConnectionProbe {
QString Security::describe() const
{
    if (!server)
        return QStringLiteral("本机内置数据库，不经网络");
    if (!encrypted)
        return QStringLiteral("连接未加密（数据以明文在网络上传送）");
    QString text = QStringLiteral("连接已加密（%1）").arg(protocol.isEmpty() ? QStringLiteral("TLS") : protocol);
    if (hostVerified)
        text += QStringLiteral("；服务器身份已验证（证书颁发机构和主机名）");
    else if (authorityVerified)
        text += QStringLiteral("；服务器证书已由证书颁发机构验证，主机名未核对");
    else
        text += QStringLiteral("；服务器身份未验证");
    return text;
}

bool readSecurity(const Connection& c, Security* security, QString* error)
{
    *security = Security();
    // The Security was reset just above, so a connection that is not PostgreSQL returns true with
    // every field left at its default.
    if (!c.isPostgres())
        return true;
    security->server = true;
    // The server's own view of this session: no guess from the settings.
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT ssl, version, cipher FROM pg_stat_ssl WHERE pid = pg_backend_pid()"))) {
        *error = Connection::errorText(q.lastError());
        return false;
    }
    // No row, or ssl false, leaves encrypted false: the session is plain.
    if (q.next() && q.value(0).toBool()) {
        security->encrypted = true;
        security->protocol = q.value(1).toString();
        security->cipher = q.value(2).toString();
        // Only these modes make the library refuse a certificate it cannot verify.
        const QString mode = c.settings().tls.mode;
        // Verification is taken from the configured sslmode, not reported by the server;
        // verify-full counts as authority-verified too.
        security->hostVerified = mode == QLatin1String("verify-full");
        security->authorityVerified = security->hostVerified || mode == QLatin1String("verify-ca");
    }
    return true;
}

Result probe(const ConnectionSettings& settings, QString* detail, Security* security)
{
    Connection c;
    if (!c.open(settings)) {
        if (detail)
            *detail = c.errorString();
        return Result::Unreachable;
    }
    if (security) {
        QString error;
        // A failed security read only fills detail; the result still rests on the table test
        // below.
        if (!readSecurity(c, security, &error) && detail)
            *detail = error;
    }
    QSqlQuery q(c.db());
    // Reached, but the operators' table cannot be read.
    if (!q.exec(QStringLiteral("select count(*) from OperList")))
        return Result::NotKelmora;
    return Result::Ok;
}
} // namespace ConnectionProbe
