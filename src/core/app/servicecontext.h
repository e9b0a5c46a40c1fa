#pragma once

class DataModule;
class IniFile;
struct Session;
struct SysOptions;

// Whom a core service acts for and on what: the data module it works on, the
// session whose rights and depot restriction decide what it may do, and the
// options. It is built where the program, kelmora-cli or a test starts and
// handed down explicitly; every member must be set before a service reads it
// (nothing stands in for a missing one).
struct ServiceContext
{
    DataModule* dataModule = nullptr;
    const Session* session = nullptr;
    // Not const: a service that changes a program-wide option (the remembered
    // automatic goods code, the backup schedule) updates the loaded values here.
    SysOptions* options = nullptr;

    DataModule& data() const;
    const Session& who() const;
    SysOptions& opts() const;
    // The configuration file the data module was connected from; nullptr when it
    // has none (a connection opened from settings directly).
    IniFile* config() const;
};

// What a guarded service did. Forbidden: the session may not do it; the refusal
// has been shown and nothing was written.
enum class ServiceResult { Done, Forbidden, Refused, Failed };
