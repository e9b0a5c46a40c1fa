#pragma once

#include <sqlite3.h>

// SQLite's own functions, taken from the library the Qt SQLite driver has
// already loaded, so that the handles the driver gives and these functions
// belong together. Nothing is loaded here: without that library the set below
// stays incomplete (backup false).
//
// Finding a loaded library by name is the platform's part (sqlitelibrary.posix.cpp);
// another platform adds its own file next to it.
struct SqliteLibrary
{
    // What the backup engine uses.
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_backup_init) backupInit = nullptr;
    decltype(&sqlite3_backup_step) backupStep = nullptr;
    decltype(&sqlite3_backup_finish) backupFinish = nullptr;
    decltype(&sqlite3_errstr) errstr = nullptr;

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
