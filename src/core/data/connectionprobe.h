#pragma once

#include "connectionsettings.h"

#include <QString>

// Tries connection settings before they are saved: the server answers and the
// database is one the setup program made (it has the operators' table).
namespace ConnectionProbe {
enum class Result { Ok, Unreachable, NotKelmora };
// *detail: the connection's error when unreachable.
Result probe(const ConnectionSettings& settings, QString* detail);
} // namespace ConnectionProbe
