/*
 * Starts the desktop program. It handles --version and --smoke, sets up the application and
 * message boxes, and shows a splash while Startup connects the data module to the configured
 * database. A failed connection offers the setup program and exits with 1. Once connected, it
 * builds the window context and creates the main window behind the splash. It then requires a
 * start-up login before showing that window and running the event loop; a refused login exits with
 * 0.
 */
#include "app/appcontext.h"
#include "app/application.h"
#include "app/frmmain.h"
#include "app/frmoperlogin.h"
#include "app/frmsplash.h"
#include "app/messageboxmessenger.h"
#include "app/session.h"
#include "app/startup.h"
#include "app/sysoptions.h"
#include "data/datamodule.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {
// --smoke: a check that an installed program starts. Once the login window is on
// screen it says so and cancels the login, which ends the program.
void watchForLogin(QApplication& app)
{
    // The timer is parented to the application, so it lives until the program ends. It polls every
    // 100 ms because the login dialog is opened only later, from main.
    auto* timer = new QTimer(&app);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<QDialog*>(w);
            if (dlg && dlg->isVisible() && dlg->objectName() == QLatin1String("frmOperLogin")) {
                timer->stop();
                std::printf("kelmora: login window shown\n");
                std::fflush(stdout);
                dlg->reject();
                return;
            }
        }
    });
    timer->start(100);
}
} // namespace

int main(int argc, char* argv[])
{
    // --version anywhere among the arguments wins and exits before any Qt object exists; --smoke
    // only sets a flag here.
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kelmora (Kelmora) %s\n", KELMORA_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
    }
    QApplication app(argc, argv);
    // Installed before the splash and login exist, so the watch is already running when the login
    // dialog opens.
    if (smoke)
        watchForLogin(app);
    KelmoraApplication::setup(app);
    MessageBoxMessenger messenger;
    Messenger::setInstance(&messenger);

    auto* splash = new TfrmSplash;
    splash->show();
    splash->setText(Startup::firstText());
    QApplication::setApplicationName(Startup::applicationTitle());

    DataModule dm;
    DataModule::setInstance(&dm);
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString configPath = Startup::configPath(QCoreApplication::arguments(), programDir);
    const Startup::Result r
        = Startup::connect(dm, configPath, [splash](const QString& text) { splash->setText(text); });
    if (r != Startup::Connected) {
        delete splash;
        if (r == Startup::ConnectFailed) {
            // Only ConnectFailed offers setup. The callback ignores its first argument and starts
            // the setup program detached. It reports false when no setup program is found or it
            // does not start.
            Startup::offerSetup(
                [&programDir](const QString&, const QStringList& arguments) {
                    const QString program = Startup::setupProgram(programDir);
                    return !program.isEmpty() && QProcess::startDetached(program, arguments);
                },
                configPath);
        }
        return 1;
    }

    // The windows' context: this data module, the program's operator (an empty
    // session until the login loads it) and its options.
    AppContext::build(dm, Session::current(), SysOptions::current());

    splash->setText(Startup::connectedText5());
    auto* main = new TFrmMain;
    splash->setText(Startup::connectedText3());
    QThread::msleep(20);
    splash->setText(Startup::connectedText5());
    delete splash;

    // A login that fails or is cancelled at start-up ends the program.
    if (!TfrmOperLogin::Run(TfrmOperLogin::StartupMode)) {
        delete main;
        return 0;
    }
    main->show();
    const int rc = app.exec();
    delete main;
    return rc;
}
