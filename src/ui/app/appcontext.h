#pragma once

#include "app/servicecontext.h"

// The context the windows act in: the program's data module, the logged-in
// operator and the loaded options. The main window builds it after login and
// again after re-login; a test that opens a window on its own builds it from
// its fixture. Windows only read it and hand it to the core services.
namespace AppContext {
const ServiceContext& current();
void build(DataModule& data, const Session& session, const SysOptions& options);
bool built();
} // namespace AppContext
