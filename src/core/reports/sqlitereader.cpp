#include "sqlitereader.h"

#include "data/connection.h"

#include <QSqlDriver>
#include <algorithm>
#include <dlfcn.h>
#include <sqlite3.h>
#include <type_traits>

// The library functions, taken from the SQLite library already loaded for the
// connection's driver: the system's Qt SQLite driver links the system library,
// so the connection handle and these functions belong to the same library.
// Nothing is loaded here; without that library callers keep to plain SQL.
struct SqliteApi
{
    decltype(&sqlite3_prepare_v2) prepare = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_column_type) columnType = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;
    decltype(&sqlite3_column_bytes) columnBytes = nullptr;
    decltype(&sqlite3_column_double) columnDouble = nullptr;
    decltype(&sqlite3_column_int64) columnInt64 = nullptr;
    decltype(&sqlite3_bind_parameter_index) parameterIndex = nullptr;
    decltype(&sqlite3_bind_text) bindText = nullptr;
    decltype(&sqlite3_bind_double) bindDouble = nullptr;
    decltype(&sqlite3_bind_int64) bindInt64 = nullptr;
    decltype(&sqlite3_bind_null) bindNull = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_column_value) columnValue = nullptr;
    decltype(&sqlite3_column_count) columnCount = nullptr;
    decltype(&sqlite3_value_type) valueType = nullptr;
    decltype(&sqlite3_value_text) valueText = nullptr;
    decltype(&sqlite3_value_bytes) valueBytes = nullptr;
    decltype(&sqlite3_value_double) valueDouble = nullptr;
    decltype(&sqlite3_value_int64) valueInt64 = nullptr;
    bool ok = false;
};

namespace {
template <typename F> bool srResolve(void* lib, F& fn, const char* name)
{
    fn = reinterpret_cast<F>(dlsym(lib, name));
    return fn != nullptr;
}

const SqliteApi& srApi()
{
    static const SqliteApi api = [] {
        SqliteApi a;
        void* lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            return a;
        a.ok = srResolve(lib, a.prepare, "sqlite3_prepare_v2") && srResolve(lib, a.step, "sqlite3_step")
            && srResolve(lib, a.finalize, "sqlite3_finalize") && srResolve(lib, a.columnType, "sqlite3_column_type")
            && srResolve(lib, a.columnText, "sqlite3_column_text")
            && srResolve(lib, a.columnBytes, "sqlite3_column_bytes")
            && srResolve(lib, a.columnDouble, "sqlite3_column_double")
            && srResolve(lib, a.columnInt64, "sqlite3_column_int64")
            && srResolve(lib, a.parameterIndex, "sqlite3_bind_parameter_index")
            && srResolve(lib, a.bindText, "sqlite3_bind_text") && srResolve(lib, a.bindDouble, "sqlite3_bind_double")
            && srResolve(lib, a.bindInt64, "sqlite3_bind_int64") && srResolve(lib, a.bindNull, "sqlite3_bind_null")
            && srResolve(lib, a.errmsg, "sqlite3_errmsg") && srResolve(lib, a.columnValue, "sqlite3_column_value")
            && srResolve(lib, a.columnCount, "sqlite3_column_count")
            && srResolve(lib, a.valueType, "sqlite3_value_type") && srResolve(lib, a.valueText, "sqlite3_value_text")
            && srResolve(lib, a.valueBytes, "sqlite3_value_bytes")
            && srResolve(lib, a.valueDouble, "sqlite3_value_double")
            && srResolve(lib, a.valueInt64, "sqlite3_value_int64");
        return a;
    }();
    return api;
}

sqlite3* srHandle(Connection& c)
{
    if (!c.isOpen() || c.isPostgres())
        return nullptr;
    const QVariant h = c.db().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}
} // namespace

SqliteReader::SqliteReader(Connection& connection)
    : m_connection(connection)
    , m_api(srApi())
{ }

SqliteReader::~SqliteReader()
{
    finish();
}

bool SqliteReader::available(Connection& connection)
{
    // The driver has loaded the library once a connection is open.
    return srHandle(connection) && srApi().ok;
}

void SqliteReader::finish()
{
    if (m_stmt)
        m_api.finalize(m_stmt);
    m_stmt = nullptr;
}

bool SqliteReader::exec(const QString& sql, const SqlParams& params)
{
    finish();
    m_error.clear();
    sqlite3* db = srHandle(m_connection);
    const SqliteApi& api = m_api;
    if (!db || !api.ok) {
        m_error = QStringLiteral("the embedded database cannot be read directly");
        return false;
    }
    const QByteArray text = sql.toUtf8();
    if (api.prepare(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(api.errmsg(db));
        finish();
        return false;
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QByteArray name = ':' + it.key().toUtf8();
        const int index = api.parameterIndex(m_stmt, name.constData());
        if (index <= 0)
            continue;
        const QVariant& v = it.value();
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = api.bindNull(m_stmt, index);
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            rc = api.bindDouble(m_stmt, index, v.toDouble());
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool
            || v.typeId() == QMetaType::UInt) {
            rc = api.bindInt64(m_stmt, index, v.toLongLong());
        } else {
            const QByteArray s = v.toString().toUtf8();
            rc = api.bindText(m_stmt, index, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            m_error = QString::fromUtf8(api.errmsg(db));
            finish();
            return false;
        }
    }
    m_values.assign(size_t(api.columnCount(m_stmt)), nullptr);
    return true;
}

sqlite3_value* SqliteReader::value(int column) const
{
    // Each column call locks the connection; its value, once taken, does not.
    sqlite3_value*& v = m_values[size_t(column)];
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
        std::fill(m_values.begin(), m_values.end(), nullptr);
        return true;
    }
    if (rc != SQLITE_DONE)
        m_error = QString::fromUtf8(m_api.errmsg(srHandle(m_connection)));
    finish();
    return false;
}

SqliteReader::Type SqliteReader::type(int column) const
{
    return static_cast<Type>(m_api.valueType(value(column)));
}

QByteArrayView SqliteReader::text(int column) const
{
    sqlite3_value* v = value(column);
    const auto* p = reinterpret_cast<const char*>(m_api.valueText(v));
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
