#include "appcontext.h"

namespace {
ServiceContext g_context;
bool g_built = false;
} // namespace

const ServiceContext& AppContext::current()
{
    return g_context;
}

void AppContext::build(DataModule& data, const Session& session, const SysOptions& options)
{
    g_context.dataModule = &data;
    g_context.session = &session;
    g_context.options = &options;
    g_built = true;
}

bool AppContext::built()
{
    return g_built;
}
