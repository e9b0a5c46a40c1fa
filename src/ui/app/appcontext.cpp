/*
 * Keeps the windows' context in file-local globals. Each build overwrites it, which is what a
 * re-login relies on. Only the non-const overload leaves a writable session behind for session()
 * to return.
 */
#include "appcontext.h"

#include <QtGlobal>

namespace {
ServiceContext g_context;
Session* g_session = nullptr;
bool g_built = false;
} // namespace

const ServiceContext& AppContext::current()
{
    return g_context;
}

void AppContext::build(DataModule& data, const Session& session, SysOptions& options)
{
    g_context.dataModule = &data;
    g_context.session = &session;
    g_context.options = &options;
    // Reset on every build, so rebuilding over a const session drops the writable one left by an
    // earlier build.
    g_session = nullptr;
    g_built = true;
}

void AppContext::build(DataModule& data, Session& session, SysOptions& options)
{
    // The const overload clears g_session, so the writable pointer must be stored after this call,
    // not before.
    build(data, static_cast<const Session&>(session), options);
    g_session = &session;
}

bool AppContext::built()
{
    return g_built;
}

Session& AppContext::session()
{
    Q_ASSERT_X(g_session, "AppContext::session", "the context was built over a session that may not change");
    if (Q_UNLIKELY(!g_session))
        qFatal("AppContext::session: the context was built over a session that may not change");
    return *g_session;
}
