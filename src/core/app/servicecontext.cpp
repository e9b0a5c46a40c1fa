#include "servicecontext.h"

#include "data/datamodule.h"

#include <QtGlobal>

// A null member is a caller that forgot to build its context: a programming
// error, not a state to paper over with the program's globals. It stops the
// run in every build rather than reading through a null pointer.
namespace {
template <typename T> T& contextMember(T* member, const char* what)
{
    Q_ASSERT_X(member, "ServiceContext", what);
    if (Q_UNLIKELY(!member))
        qFatal("ServiceContext: %s", what);
    return *member;
}
} // namespace

DataModule& ServiceContext::data() const
{
    return contextMember(dataModule, "the context has no data module");
}

const Session& ServiceContext::who() const
{
    return contextMember(session, "the context has no session");
}

SysOptions& ServiceContext::opts() const
{
    return contextMember(options, "the context has no options");
}

IniFile* ServiceContext::config() const
{
    return data().config();
}
