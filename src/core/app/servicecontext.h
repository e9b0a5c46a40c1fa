#pragma once

class DataModule;
struct Session;
struct SysOptions;

// Whom a core service acts for and on what: the data module it works on, the
// session whose rights and depot restriction decide what it may do, and the
// options. A member left null stands for the program's own (the installed data
// module, the logged-in operator, the loaded options), so ServiceContext() is
// "the operator at this workstation"; tests and kelmora-cli name their own.
struct ServiceContext
{
    DataModule* dataModule = nullptr;
    const Session* session = nullptr;
    const SysOptions* options = nullptr;

    DataModule& data() const;
    const Session& who() const;
    const SysOptions& opts() const;
};

// What a guarded service did. Forbidden: the session may not do it; the refusal
// has been shown and nothing was written.
enum class ServiceResult { Done, Forbidden, Refused, Failed };
