#pragma once

#include <QString>
#include <QStringList>

// Where kelmora, tavrin and kelmora-cli find their files. One rule for all three.
//
// Portable mode (a build tree, or a folder copied as a whole): Config.ini beside
// the program, or the file --config or KELMORA_CONFIG names; templates, help and
// sample workbooks beside the program.
//
// Installed mode: the program sits in <prefix>/bin next to <prefix>/share/kelmora
// and no Config.ini stands beside it. The settings are the user's own
// ($XDG_CONFIG_HOME/Kelmora/Config.ini), the default embedded database too
// ($XDG_DATA_HOME/Kelmora/kelmora.db); the read-only files come from
// <prefix>/share/kelmora, found from the program's own folder so a relocated
// installation works.
namespace AppPaths {
enum class Mode { Portable, Installed };

// What the rule depends on; current() reads it from the running process.
struct Environment
{
    QString programDir; // the folder of the running program file
    QString configArgument; // --config FILE; empty when not given
    QString configVariable; // $KELMORA_CONFIG
    QString configHome; // the user's settings folder: $XDG_CONFIG_HOME or ~/.config
    QString dataHome; // the user's data folder: $XDG_DATA_HOME or ~/.local/share

    static Environment current(const QStringList& arguments, const QString& programDir);
};

struct Paths
{
    Mode mode = Mode::Portable;
    QString configFile; // absolute
    // What the setup writes as the embedded database when given none: a bare
    // name beside Config.ini (portable), or the user's kelmora.db (installed).
    QString defaultDatabase;
    QString shareDir; // read-only program data
    QString templateDir; // the shipped templates
    QString userTemplateDir; // templates saved in the designer
    QString helpDir;
    QString sampleDir; // the sample workbooks of the import wizard
    QString userConfigDir; // Kelmora in the user's settings folder
    QString userDataDir; // Kelmora in the user's data folder
};

Paths resolve(const Environment& env);
// The running program's paths (its arguments, folder and environment).
Paths current();

// The value of --config FILE or --config=FILE; empty when absent.
QString configArgument(const QStringList& arguments);
// <programDir>/../share/kelmora, whether or not it exists.
QString installedShareDir(const QString& programDir);
QString modeName(Mode mode);
} // namespace AppPaths
