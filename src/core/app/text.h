#pragma once

#include <QString>

// Text from a UTF-8 literal or table entry. The build forbids the implicit
// const char* conversion, so this is the one short way to write it.
inline QString u8(const char* s)
{
    return QString::fromUtf8(s);
}
