/*
 * Resolves the SQLite functions once per process with double-checked locking. The fast path reads
 * an atomic pointer, and only the first caller that finds the library loaded fills the static set
 * and publishes it.
 */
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
    // Nothing is published here, so a later call looks again; until then callers get the empty
    // set, with backup false.
    if (!lib)
        return none;
    static SqliteLibrary resolved;
    SqliteLibrary& a = resolved;
    auto get = [lib](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(symbol(lib, name));
        return fn != nullptr;
    };
    a.backup = get(a.backupInit, "sqlite3_backup_init") && get(a.backupStep, "sqlite3_backup_step")
        && get(a.backupFinish, "sqlite3_backup_finish") && get(a.errmsg, "sqlite3_errmsg")
        && get(a.errstr, "sqlite3_errstr");
    found.store(&resolved, std::memory_order_release);
    return resolved;
}
