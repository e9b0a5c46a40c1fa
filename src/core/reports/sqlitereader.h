#pragma once

#include "data/sqlparams.h"

#include <QByteArrayView>
#include <QString>
#include <vector>

class Connection;
struct sqlite3_stmt;
struct sqlite3_value;
struct SqliteLibrary;

// Reads a select on an embedded (SQLite) connection through the engine's own
// interface, value by value without a QVariant each: for builds that sum a
// million document lines themselves, where the engine's sorting GROUP BY and
// the per-value conversions are what cost. The functions are those of the
// SQLite library the connection's driver already uses; when they cannot be
// found, available() is false and callers take their plain SQL path.
class SqliteReader
{
public:
    enum Type { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

    explicit SqliteReader(Connection& connection);
    ~SqliteReader();
    SqliteReader(const SqliteReader&) = delete;
    SqliteReader& operator=(const SqliteReader&) = delete;

    // True for an open SQLite connection whose library functions were found.
    static bool available(Connection& connection);

    // Prepares the statement and binds the named values (":name"): text, numbers,
    // NULL. False with errorString() on failure.
    bool exec(const QString& sql, const SqlParams& params = {});
    // The next row; false at the end or on an error (errorString() not empty then).
    bool next();

    Type type(int column) const;
    bool isNull(int column) const { return type(column) == Null; }
    // UTF-8 text of the value (numbers as text); valid until the next call of next().
    QByteArrayView text(int column) const;
    double real(int column) const;
    qint64 integer(int column) const;
    QString errorString() const { return m_error; }

private:
    void finish();
    sqlite3_value* value(int column) const;

    Connection& m_connection;
    const SqliteLibrary& m_api;
    sqlite3_stmt* m_stmt = nullptr;
    mutable std::vector<sqlite3_value*> m_values; // this row's values, taken on first use
    QString m_error;
};
