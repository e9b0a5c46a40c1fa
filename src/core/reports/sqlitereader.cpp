#include "sqlitereader.h"

#include "data/connection.h"

#include <QSqlDriver>
#include <dlfcn.h>
#include <sqlite3.h>
#include <type_traits>

namespace {
// The library functions, taken from the SQLite library already loaded for the
// connection's driver (the driver links it; nothing is loaded here).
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
    bool ok = false;
};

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
            && srResolve(lib, a.errmsg, "sqlite3_errmsg");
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
        srApi().finalize(m_stmt);
    m_stmt = nullptr;
}

bool SqliteReader::exec(const QString& sql, const SqlParams& params)
{
    finish();
    m_error.clear();
    sqlite3* db = srHandle(m_connection);
    const SqliteApi& api = srApi();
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
    return true;
}

bool SqliteReader::next()
{
    if (!m_stmt)
        return false;
    const int rc = srApi().step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_error = QString::fromUtf8(srApi().errmsg(srHandle(m_connection)));
    finish();
    return false;
}

SqliteReader::Type SqliteReader::type(int column) const
{
    return static_cast<Type>(srApi().columnType(m_stmt, column));
}

QByteArrayView SqliteReader::text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(srApi().columnText(m_stmt, column));
    return QByteArrayView(p, p ? srApi().columnBytes(m_stmt, column) : 0);
}

double SqliteReader::real(int column) const
{
    return srApi().columnDouble(m_stmt, column);
}

qint64 SqliteReader::integer(int column) const
{
    return srApi().columnInt64(m_stmt, column);
}
