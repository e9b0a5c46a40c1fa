/*
 * Decides where the program reads its settings, embedded database, templates, help and sample
 * files. Environment::current() gathers the inputs from the process, resolve() turns an
 * Environment into Paths without touching the process, and current() joins the two. In resolve(),
 * a named file (argument before variable) wins over a Config.ini beside the program, which wins
 * over the user's own file. The read-only folders depend only on whether
 * <program>/../share/kelmora exists.
 */
#include "apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {
namespace {
// Not the application name: the folders must not move when the program's title does.
const QLatin1String folderName("Kelmora");

// Relative paths are taken against the process's current directory, not the program's folder.
QString absolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
} // namespace

QString configArgument(const QStringList& arguments)
{
    // Starts at 1 to skip the program path. The first --config found wins, and a bare --config
    // given as the last argument is ignored while the scan goes on.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--config") && i + 1 < arguments.size())
            return arguments[i + 1];
        // 9 is the length of "--config=". A bare "--config=" gives an empty string, which
        // resolve() treats as no argument, so KELMORA_CONFIG is then used.
        if (a.startsWith(QLatin1String("--config=")))
            return a.mid(9);
    }
    return {};
}

QString installedShareDir(const QString& programDir)
{
    return QDir::cleanPath(QDir(programDir).absoluteFilePath(QStringLiteral("../share/kelmora")));
}

QString modeName(Mode mode)
{
    return mode == Mode::Installed ? QStringLiteral("installed") : QStringLiteral("portable");
}

Environment Environment::current(const QStringList& arguments, const QString& programDir)
{
    Environment e;
    e.programDir = programDir;
    e.configArgument = AppPaths::configArgument(arguments);
    e.configVariable = qEnvironmentVariable("KELMORA_CONFIG");
    // XDG_CONFIG_HOME and XDG_DATA_HOME on Linux; %LOCALAPPDATA% on Windows.
    e.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    e.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return e;
}

Paths resolve(const Environment& env)
{
    Paths p;
    const QDir program(env.programDir);
    const QString share = installedShareDir(env.programDir);
    // An installed layout is recognised only by the share folder existing next to the program's
    // parent folder.
    const bool installedLayout = QFileInfo(share).isDir();
    const QString beside = absolute(program.absoluteFilePath(QStringLiteral("Config.ini")));
    p.userConfigDir = QDir::cleanPath(QDir(env.configHome).absoluteFilePath(folderName));
    p.userDataDir = QDir::cleanPath(QDir(env.dataHome).absoluteFilePath(folderName));
    const QString userConfig = QDir(p.userConfigDir).filePath(QStringLiteral("Config.ini"));
    const bool besideExists = QFileInfo::exists(beside);

    const QString named = !env.configArgument.isEmpty() ? env.configArgument : env.configVariable;
    if (!named.isEmpty()) {
        // For example, an installed program run with --config naming exactly the userConfig path
        // stays Installed, while any other named file makes the mode Portable. The test is a plain
        // string comparison of cleaned paths.
        p.configFile = absolute(named);
        // The setup started by an installed program names the user's own file: still installed.
        p.mode = installedLayout && !besideExists && p.configFile == userConfig ? Mode::Installed : Mode::Portable;
    } else if (besideExists || !installedLayout) {
        // Chosen even when the file does not exist yet, as long as there is no installed layout,
        // so a fresh build tree points at a Config.ini still to be written.
        p.configFile = beside;
        p.mode = Mode::Portable;
    } else {
        p.configFile = userConfig;
        p.mode = Mode::Installed;
    }

    p.defaultDatabase = p.mode == Mode::Installed ? QDir(p.userDataDir).filePath(QStringLiteral("kelmora.db"))
                                                  : QStringLiteral("klSQLdept");
    // The read-only files follow the layout, not the mode: an installed program
    // run on a Config.ini of its own still prints with the installed templates.
    p.shareDir = installedLayout ? share : QDir::cleanPath(program.absolutePath());
    p.templateDir = QDir(p.shareDir).filePath(QStringLiteral("Qr"));
    p.helpDir = QDir(p.shareDir).filePath(QStringLiteral("help"));
    p.sampleDir = p.shareDir;
    p.userTemplateDir = QDir(p.userDataDir).filePath(QStringLiteral("Qr"));
    return p;
}

Paths current()
{
    // Without an application object, applicationDirPath() cannot be used, so the current directory
    // stands in for the program folder.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return resolve(Environment::current(QCoreApplication::arguments(), dir));
}
} // namespace AppPaths
