#pragma once

#include <QString>

class IniFile;

// Which database to use, as the DBconn section of Config.ini selects it.
struct ConnectionSettings
{
    enum Backend { SQLite, PostgreSQL };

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

    bool isPostgres() const { return backend == PostgreSQL; }
    // Text for messages: the file or host/database.
    QString describe() const;

    // Reads DBconn from the file (missing keys give the Part's defaults). A bare
    // SQLite name resolves to <name>.db beside the file.
    static ConnectionSettings fromIni(const IniFile& ini);
    // The settings the DBconn values select for a Config.ini at configPath, by
    // the rules of fromIni(); `port` is the port key's value, used when the
    // server names none.
    static ConnectionSettings fromValues(const QString& configPath, const QString& server, const QString& database,
        const QString& user, const QString& password, int port = 5432);
    // Parses "host=...;port=...;user=...;password=..." (the KELMORA_TEST_PG form).
    static ConnectionSettings fromKeyValues(const QString& text, const QString& database);
    static bool isEmbeddedServer(const QString& server);

    // Writes the DBconn keys of Config.ini as the setup program stores them
    // (`user` only when given). The file may hold the server password, so it
    // is created, or first restricted, readable and writable by its owner only.
    static bool writeDbConn(const QString& configPath, const QString& server, const QString& database,
        const QString& password, const QString& user, QString* error);
    // Makes the file (created empty when missing) readable and writable by its owner only.
    static bool restrictToOwner(const QString& path, QString* error);
};
