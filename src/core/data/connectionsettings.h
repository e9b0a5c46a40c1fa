#pragma once

#include <QString>
#include <QStringList>

class IniFile;

// Which database to use, as the DBconn section of Config.ini selects it.
struct ConnectionSettings
{
    enum Backend { SQLite, PostgreSQL };

    // TLS of a server connection, in the client library's terms. All empty: the
    // library's defaults, as before these keys existed.
    struct Tls
    {
        QString mode; // sslmode: disable, prefer, require, verify-ca, verify-full
        QString rootCert; // sslrootcert: the authority that signed the server's certificate
        QString cert; // sslcert: a client certificate
        QString key; // sslkey: its private key

        bool isEmpty() const { return mode.isEmpty() && rootCert.isEmpty() && cert.isEmpty() && key.isEmpty(); }
        bool operator==(const Tls&) const = default;
    };

    Backend backend = SQLite;
    QString server; // as stored: empty or "(Local)" for the embedded database
    QString database; // as stored: a file path or bare name (SQLite), a database name (PostgreSQL)
    QString sqlitePath; // resolved file of the embedded database
    QString host;
    int port = 5432;
    QString user = QStringLiteral("sa");
    QString password;
    // Open for reading only: writes are refused. Set by the connection when it
    // finds the database cannot be written (an SQLite file or folder this process
    // may not write, a read-only PostgreSQL session); set beforehand, it asks for
    // a read-only connection to a database that could be written.
    bool readOnly = false;
    // Files resolved: a relative path in Config.ini is taken from its folder.
    Tls tls;

    bool isPostgres() const { return backend == PostgreSQL; }
    // Text for messages: the file or host/database.
    QString describe() const;

    // Reads DBconn from the file (missing keys give the Part's defaults). A bare
    // SQLite name resolves to <name>.db beside the file.
    static ConnectionSettings fromIni(const IniFile& ini);
    // The settings the DBconn values select for a Config.ini at configPath, by
    // the rules of fromIni(); `port` is the port key's value, used when the
    // server names none.
    // the server names none. tls as written; its files are resolved here.
    static ConnectionSettings fromValues(const QString& configPath, const QString& server, const QString& database,
        const QString& user, const QString& password, int port = 5432, const Tls& tls = {});
    // Parses "host=...;port=...;user=...;password=..." (the KELMORA_TEST_PG form);
    // sslmode, sslrootcert, sslcert and sslkey are taken too.
    static ConnectionSettings fromKeyValues(const QString& text, const QString& database);
    static bool isEmbeddedServer(const QString& server);

    // The TLS keys of DBconn as written in the file (paths not resolved).
    static Tls tlsFromIni(const IniFile& ini);
    // A TLS file of Config.ini: relative paths are taken from the file's folder.
    static QString resolveFile(const QString& configPath, const QString& file);
    // The sslmode values the client library knows.
    static const QStringList& tlsModes();
    // Checks what can be checked before connecting: a known sslmode, and the named
    // files there and readable. False with *error naming the cause.
    bool checkTls(QString* error) const;
    // "sslmode=...;sslrootcert=..." for the driver's connect options; empty without TLS keys.
    QString tlsConnectOptions() const;
    // The TLS refusal that the client library's message names, as the operator is
    // to read it; empty when the message names none of them.
    static QString tlsCauseText(const QString& libraryText);
    // The connection's error names a TLS cause (of tlsCauseText() or checkTls()):
    // setting up a new database would not help.
    static bool isTlsRefusal(const QString& errorText);
    static QString noTlsText() { return QStringLiteral("服务器不支持加密连接（TLS），已按设置拒绝以明文连接"); }
    static QString untrustedCertText()
    {
        return QStringLiteral("服务器证书不是由指定的证书颁发机构签发，无法确认服务器身份，已拒绝连接");
    }
    static QString hostMismatchText()
    {
        return QStringLiteral("服务器证书与连接的主机名不符，无法确认服务器身份，已拒绝连接");
    }
    static QString rootCertMissingText() { return QStringLiteral("证书颁发机构文件（sslrootcert）不存在或无法读取："); }
    static QString clientCertText() { return QStringLiteral("客户端证书或私钥（sslcert/sslkey）无法使用："); }
    static QString badModeText() { return QStringLiteral("加密方式（sslmode）的值无效："); }
    static QString serverNeedsTlsText() { return QStringLiteral("服务器只接受加密连接，请设置加密方式（sslmode）"); }

    // Writes the DBconn keys of Config.ini as the setup program stores them
    // (`user` only when given; a TLS key when given or already in the file, so
    // that a cleared one reads as unset). The file may hold the server password, so it
    // is created, or first restricted, readable and writable by its owner only.
    static bool writeDbConn(const QString& configPath, const QString& server, const QString& database,
        const QString& password, const QString& user, QString* error, const Tls& tls = {});
    // Makes the file (created empty when missing) readable and writable by its owner only.
    static bool restrictToOwner(const QString& path, QString* error);
};
