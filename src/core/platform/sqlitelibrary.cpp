#include "sqlitelibrary.h"

#include <QMutex>
#include <atomic>
#include <type_traits>

const SqliteLibrary& SqliteLibrary::functions()
{
    static const SqliteLibrary none;
    static std::atomic<const SqliteLibrary*> found {nullptr};
    if (const SqliteLibrary* f = found.load(std::memory_order_acquire))
        return *f;
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    if (const SqliteLibrary* f = found.load(std::memory_order_acquire))
        return *f;
    void* lib = loadedLibrary();
    if (!lib)
        return none;
    static SqliteLibrary resolved;
    SqliteLibrary& a = resolved;
    auto get = [lib](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(symbol(lib, name));
        return fn != nullptr;
    };
    a.reading = get(a.prepare, "sqlite3_prepare_v2") && get(a.step, "sqlite3_step")
        && get(a.finalize, "sqlite3_finalize") && get(a.columnType, "sqlite3_column_type")
        && get(a.columnText, "sqlite3_column_text") && get(a.columnBytes, "sqlite3_column_bytes")
        && get(a.columnDouble, "sqlite3_column_double") && get(a.columnInt64, "sqlite3_column_int64")
        && get(a.parameterIndex, "sqlite3_bind_parameter_index") && get(a.bindText, "sqlite3_bind_text")
        && get(a.bindDouble, "sqlite3_bind_double") && get(a.bindInt64, "sqlite3_bind_int64")
        && get(a.bindNull, "sqlite3_bind_null") && get(a.errmsg, "sqlite3_errmsg")
        && get(a.columnValue, "sqlite3_column_value") && get(a.columnCount, "sqlite3_column_count")
        && get(a.valueType, "sqlite3_value_type") && get(a.valueText, "sqlite3_value_text")
        && get(a.valueBytes, "sqlite3_value_bytes") && get(a.valueDouble, "sqlite3_value_double")
        && get(a.valueInt64, "sqlite3_value_int64");
    a.backup = get(a.backupInit, "sqlite3_backup_init") && get(a.backupStep, "sqlite3_backup_step")
        && get(a.backupFinish, "sqlite3_backup_finish") && get(a.errmsg, "sqlite3_errmsg")
        && get(a.errstr, "sqlite3_errstr");
    found.store(&resolved, std::memory_order_release);
    return resolved;
}
