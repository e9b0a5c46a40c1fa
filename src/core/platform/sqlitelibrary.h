#pragma once

#include <sqlite3.h>

// SQLite's own functions, taken from the library the Qt SQLite driver has
// already loaded, so that the handles the driver gives and these functions
// belong together. Nothing is loaded here: without that library the sets below
// stay incomplete and callers keep to plain SQL.
//
// Finding a loaded library by name is the platform's part (sqlitelibrary.posix.cpp);
// another platform adds its own file next to it.
struct SqliteLibrary
{
    // What SqliteReader uses.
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
    // What the backup engine uses, besides errmsg.
    decltype(&sqlite3_backup_init) backupInit = nullptr;
    decltype(&sqlite3_backup_step) backupStep = nullptr;
    decltype(&sqlite3_backup_finish) backupFinish = nullptr;
    decltype(&sqlite3_errstr) errstr = nullptr;

    bool reading = false; // every function SqliteReader uses was found
    bool backup = false; // every function the backup engine uses was found

    // The functions, looked up once the driver has loaded the library; until
    // then an empty set, and the next call looks again.
    static const SqliteLibrary& functions();

private:
    // The platform's part: the loaded library, or nullptr when it is not loaded.
    static void* loadedLibrary();
    // The named function of that library, or nullptr.
    static void* symbol(void* library, const char* name);
};
