#pragma once

#include "app/servicecontext.h"

// The context the windows act in: the program's data module, the logged-in
// operator and the loaded options. The main window builds it after login and
// again after re-login; a test that opens a window on its own builds it from
// its fixture. Windows only read it and hand it to the core services.
namespace AppContext {
const ServiceContext& current();
void build(DataModule& data, const Session& session, SysOptions& options);
// The same over a session the windows may change: the options and company
// windows write the operator's captions and company title back into it.
void build(DataModule& data, Session& session, SysOptions& options);
bool built();
// The session of the context for those windows; built with a const session, it
// is a programming error to ask.
Session& session();
} // namespace AppContext
