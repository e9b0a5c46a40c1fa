#include "sqlitelibrary.h"

#include <dlfcn.h>

void* SqliteLibrary::loadedLibrary()
{
    // RTLD_NOLOAD: only a library some module of this process already loaded.
    return dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
}

void* SqliteLibrary::symbol(void* library, const char* name)
{
    return dlsym(library, name);
}
