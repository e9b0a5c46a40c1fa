/*
 * Reads a select row by row through the SQLite functions that SqliteLibrary supplies, against the
 * raw sqlite3 handle taken from the connection's Qt driver. exec() finalizes any earlier
 * statement, prepares the new one, binds the named parameters and sizes a per-column cache. next()
 * steps the statement and clears that cache on each row. type(), text(), real() and integer()
 * fetch a column's value through value() at most once per row. finish() runs on errors, at the end
 * of the rows and from the destructor, so one reader can serve several exec() calls.
 */
#include "sqlitereader.h"

#include "data/connection.h"
#include "platform/sqlitelibrary.h"

#include <QSqlDriver>
#include <algorithm>
#include <sqlite3.h>
#include <type_traits>

namespace {
// Gives null for a closed or PostgreSQL connection, or when the driver's handle is not of type
// "sqlite3*". The type-name check keeps the cast below to a variant that really holds that pointer
// type.
sqlite3* srHandle(Connection& c)
{
    if (!c.isOpen() || c.isPostgres())
        return nullptr;
    const QVariant h = c.db().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant stores the pointer itself, so constData() points at a sqlite3* that is read
    // through.
    return *static_cast<sqlite3* const*>(h.constData());
}
} // namespace

SqliteReader::SqliteReader(Connection& connection)
    : m_connection(connection)
    , m_api(SqliteLibrary::functions())
{ }

SqliteReader::~SqliteReader()
{
    finish();
}

bool SqliteReader::available(Connection& connection)
{
    // The driver has loaded the library once a connection is open.
    return srHandle(connection) && SqliteLibrary::functions().reading;
}

void SqliteReader::finish()
{
    // Finalizes only when a statement exists and then nulls the pointer, so a second call does
    // nothing, such as the destructor's call after an error.
    if (m_stmt)
        m_api.finalize(m_stmt);
    m_stmt = nullptr;
}

bool SqliteReader::exec(const QString& sql, const SqlParams& params)
{
    // Each exec starts with no open statement and an empty error, whatever the previous call left
    // behind.
    finish();
    m_error.clear();
    sqlite3* db = srHandle(m_connection);
    const SqliteLibrary& api = m_api;
    if (!db || !api.reading) {
        m_error = QStringLiteral("the embedded database cannot be read directly");
        return false;
    }
    const QByteArray text = sql.toUtf8();
    if (api.prepare(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        // The message is read from the handle before finish() drops the statement.
        m_error = QString::fromUtf8(api.errmsg(db));
        finish();
        return false;
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        // Keys are stored without the colon and get one here. A key the statement does not use
        // gives an index of zero or below and is skipped, so one SqlParams can carry values for
        // several selects.
        const QByteArray name = ':' + it.key().toUtf8();
        const int index = api.parameterIndex(m_stmt, name.constData());
        if (index <= 0)
            continue;
        const QVariant& v = it.value();
        int rc = SQLITE_OK;
        // NULL variants bind NULL. Doubles and floats bind as reals. Int, long long, bool and
        // unsigned int bind as 64-bit integers, so true becomes 1. Anything else, dates included,
        // binds as its UTF-8 string form.
        if (v.isNull()) {
            rc = api.bindNull(m_stmt, index);
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            rc = api.bindDouble(m_stmt, index, v.toDouble());
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool
            || v.typeId() == QMetaType::UInt) {
            rc = api.bindInt64(m_stmt, index, v.toLongLong());
        } else {
            const QByteArray s = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes the engine copy the bytes, which matters because s is
            // destroyed at the end of this branch.
            rc = api.bindText(m_stmt, index, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            m_error = QString::fromUtf8(api.errmsg(db));
            finish();
            return false;
        }
    }
    // Creates one null slot per result column for value() to fill lazily.
    m_values.assign(size_t(api.columnCount(m_stmt)), nullptr);
    return true;
}

sqlite3_value* SqliteReader::value(int column) const
{
    // Each column call locks the connection; its value, once taken, does not.
    sqlite3_value*& v = m_values[size_t(column)];
    // column must lie between 0 and the column count minus one; the vector is indexed without a
    // check.
    if (!v)
        v = m_api.columnValue(m_stmt, column);
    return v;
}

bool SqliteReader::next()
{
    if (!m_stmt)
        return false;
    const int rc = m_api.step(m_stmt);
    if (rc == SQLITE_ROW) {
        // A new row makes every cached value stale, so all slots are reset to null.
        std::fill(m_values.begin(), m_values.end(), nullptr);
        return true;
    }
    // SQLITE_DONE ends quietly and any other code records the engine's message. Either way the
    // statement is finalized, so later next() calls return false at once.
    if (rc != SQLITE_DONE)
        m_error = QString::fromUtf8(m_api.errmsg(srHandle(m_connection)));
    finish();
    return false;
}

SqliteReader::Type SqliteReader::type(int column) const
{
    // The Type values 1 to 5 are the engine's own type codes, so the cast maps them directly.
    return static_cast<Type>(m_api.valueType(value(column)));
}

QByteArrayView SqliteReader::text(int column) const
{
    sqlite3_value* v = value(column);
    const auto* p = reinterpret_cast<const char*>(m_api.valueText(v));
    // A null pointer from the engine, as for a NULL value, gives an empty view. The byte count is
    // asked after the text, so it measures the UTF-8 form.
    return QByteArrayView(p, p ? m_api.valueBytes(v) : 0);
}

double SqliteReader::real(int column) const
{
    return m_api.valueDouble(value(column));
}

qint64 SqliteReader::integer(int column) const
{
    return m_api.valueInt64(value(column));
}
