#include "startup.h"

#include "apppaths.h"
#include "data/connectionsettings.h"
#include "data/datamodule.h"
#include "inifile.h"
#include "messenger.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString Startup::configPath(const QStringList& arguments, const QString& programDir)
{
    return AppPaths::resolve(AppPaths::Environment::current(arguments, programDir)).configFile;
}

Startup::Result Startup::connect(DataModule& dm, const QString& configPath, const SplashText& splash)
{
    IniFile probe(configPath);
    if (!probe.readable()) {
        ShowMess(configErrorText(), Messenger::Warning);
        return ConfigError;
    }
    if (splash)
        splash(firstText());
    // A blank database name goes straight to the failure path.
    if (ConnectionSettings::fromIni(probe).database.trimmed().isEmpty())
        return ConnectFailed;
    if (splash)
        splash(connectingText());
    if (!dm.connectFromConfig(configPath)) {
        // A database of a later release: setting up a new one is no answer.
        if (dm.schemaRefused()) {
            ShowMess(dm.errorString(), Messenger::Error);
            return SchemaRefused;
        }
        // A refused TLS connection is named: a new database would not mend it.
        if (ConnectionSettings::isTlsRefusal(dm.errorString()))
            ShowMess(dm.errorString(), Messenger::Error);
        return ConnectFailed;
    }
    if (splash)
        splash(connectedText3());
    return Connected;
}

bool Startup::offerSetup(const Launcher& launcher, const QString& configPath)
{
    if (ShowMess(setupQuestion(), Messenger::Question) != Messenger::Yes)
        return false;
    // The setup writes the file this program reads, not one beside itself.
    return launcher ? launcher(QStringLiteral("tavrin"), {QStringLiteral("--config"), configPath}) : false;
}

QString Startup::setupProgram(const QString& programDir)
{
    const QString beside = QDir(programDir).absoluteFilePath(QStringLiteral("tavrin"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("tavrin"));
}
