#pragma once

#include "connectionsettings.h"

#include <QString>

class Connection;

// Tries connection settings before they are saved: the server answers and the
// database is one the setup program made (it has the operators' table).
namespace ConnectionProbe {
enum class Result { Ok, Unreachable, NotKelmora };

// How the session reaches the server, as the server itself reports it.
struct Security
{
    bool server = false; // a database server, not the embedded file
    bool encrypted = false; // TLS in use for this session
    QString protocol; // e.g. TLSv1.3
    QString cipher;
    // The client library checked the server's certificate against the authority
    // (verify-ca), and also its host name (verify-full).
    bool authorityVerified = false;
    bool hostVerified = false;

    // One line for the operator: encrypted or not, verified or not.
    QString describe() const;
};

// *detail: the connection's error when unreachable. *security, when given, is
// filled for a connection that was made.
Result probe(const ConnectionSettings& settings, QString* detail, Security* security = nullptr);
// What an open server session reports about its TLS; false with *error when it cannot be read.
bool readSecurity(const Connection& c, Security* security, QString* error);
} // namespace ConnectionProbe
