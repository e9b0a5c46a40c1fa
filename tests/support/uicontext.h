#pragma once

#include "app/appcontext.h"
#include "testdatabase.h"

// Windows opened without the main window act in the context the login would
// build: the test's database, the program's operator and options.
inline void buildAppContext(TestDatabase& db)
{
    AppContext::build(db.dataModule(), Session::current(), SysOptions::current());
}
