#include "servicecontext.h"

#include "data/datamodule.h"
#include "session.h"
#include "sysoptions.h"

DataModule& ServiceContext::data() const
{
    return dataModule ? *dataModule : dm();
}

const Session& ServiceContext::who() const
{
    return session ? *session : Session::current();
}

const SysOptions& ServiceContext::opts() const
{
    return options ? *options : SysOptions::current();
}
