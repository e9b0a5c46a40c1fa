/*
 * Creates a Kelmora database and writes the Config.ini that points at it, either from a dialog or
 * from command-line options. Both paths fill a Request. settingsFor turns it into connection
 * settings, and perform makes the folder, checks that Config.ini can be written, checks TLS,
 * creates the database and only then writes Config.ini. Any dash option other than --config makes
 * the run scripted, with no dialog and the offscreen platform unless one is already set. After the
 * dialog creates a database, it starts the main program on the same Config.ini.
 */
#include "app/application.h"
#include "app/apppaths.h"
#include "app/inifile.h"
#include "app/messageboxmessenger.h"
#include "app/passwordinput.h"
#include "data/databasesetup.h"
#include "data/privatefiles.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cstdio>

namespace {
// One setup's inputs as the user gave them. server is either the embedded marker or host[:port];
// database is a bare name or path for the embedded case, or a name for a server; tls is kept in
// the form Config.ini will hold it.
struct Request
{
    QString configPath;
    QString server;
    QString database;
    QString user;
    QString password;
    ConnectionSettings::Tls tls; // as Config.ini is to hold it
    // Passed unchanged into DatabaseSetup::Options. The dialog never sets force, so only the
    // command line can replace an existing database.
    bool demo = false;
    bool force = false;
};

// The user is copied only when given, so an empty one keeps the ConnectionSettings default.
ConnectionSettings settingsFor(const Request& r)
{
    ConnectionSettings s;
    s.server = r.server;
    s.database = r.database;
    s.password = r.password;
    if (!r.user.isEmpty())
        s.user = r.user;
    if (ConnectionSettings::isEmbeddedServer(r.server)) {
        s.backend = ConnectionSettings::SQLite;
        const QDir dir = QFileInfo(r.configPath).absoluteDir();
        const QString db = r.database.trimmed();
        // A bare name gets .db and lands beside Config.ini. Anything with a slash or dot is taken
        // relative to Config.ini's folder, or kept as is if already absolute. With Config.ini in
        // /srv/k, "shop" becomes /srv/k/shop.db and "data/shop.sqlite" becomes
        // /srv/k/data/shop.sqlite.
        const bool bare = !db.contains(QLatin1Char('/')) && !db.contains(QLatin1Char('.'));
        s.sqlitePath = bare ? dir.absoluteFilePath(db + QStringLiteral(".db")) : dir.absoluteFilePath(db);
    } else {
        s.backend = ConnectionSettings::PostgreSQL;
        QString host = r.server.trimmed();
        const int colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0) {
            s.port = host.mid(colon + 1).toInt();
            host.truncate(colon);
        }
        s.host = host;
        // The mode is lower-cased and each certificate file is passed through resolveFile with the
        // Config.ini path; the Request itself keeps the files as written.
        s.tls.mode = r.tls.mode.trimmed().toLower();
        s.tls.rootCert = ConnectionSettings::resolveFile(r.configPath, r.tls.rootCert);
        s.tls.cert = ConnectionSettings::resolveFile(r.configPath, r.tls.cert);
        s.tls.key = ConnectionSettings::resolveFile(r.configPath, r.tls.key);
    }
    return s;
}

// Creates the database and writes Config.ini; returns a message for the user.
bool perform(const Request& r, QString* message)
{
    // Steps run local checks first, so every failure before setup.create leaves no database
    // behind. On any failure, message holds the reason and false is returned.
    const QFileInfo cfg(r.configPath);
    // The folder holds Config.ini with the server password, and by default the database.
    QString folderError;
    if (!PrivateFiles::makeDir(cfg.absolutePath(), &folderError)) {
        *message = QStringLiteral("cannot create the folder for %1: %2").arg(cfg.absoluteFilePath(), folderError);
        return false;
    }
    // Checked before the database is made: a database without its Config.ini is half a setup.
    if (cfg.exists() ? !cfg.isFile() || !cfg.isWritable() : !QFileInfo(cfg.absolutePath()).isWritable()) {
        *message = QStringLiteral("cannot write %1: %2")
                       .arg(cfg.absoluteFilePath(),
                           cfg.exists() && !cfg.isFile() ? QStringLiteral("not a file")
                                                         : QStringLiteral("permission denied"));
        return false;
    }
    const ConnectionSettings s = settingsFor(r);
    // A wrong mode or a missing authority file is named before the server is asked anything.
    if (!s.checkTls(message))
        return false;
    // The summary from create is reused both for success and for the case where the database
    // exists but Config.ini could not be written.
    DatabaseSetup setup;
    DatabaseSetup::Options o;
    o.demo = r.demo;
    o.force = r.force;
    if (!setup.create(s, o)) {
        *message = setup.errorString();
        return false;
    }
    QString error;
    // Config.ini receives the Request's values as given (server text, database, user, password,
    // tls), not the resolved settings, so an embedded database stays a bare name or relative path.
    if (!ConnectionSettings::writeDbConn(r.configPath, r.server, r.database, r.password, r.user, &error, r.tls)) {
        *message = QStringLiteral("%1; but %2 could not be written: %3").arg(setup.summary(), r.configPath, error);
        return false;
    }
    *message = setup.summary() + QStringLiteral("; configuration written to ") + cfg.absoluteFilePath();
    return true;
}

// kelmora beside this program first, then on PATH.
QString mainProgram()
{
    // An executable named kelmora in this program's own folder is preferred; otherwise the PATH
    // search result, which is empty when nothing is found.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("kelmora"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("kelmora"));
}

// Returns 0 only when a database was created and the dialog accepted; cancelling or closing
// returns 1. All widgets are children of dlg, so they outlive the lambdas that capture them by
// reference.
int runDialog(const QString& configPath, const QString& defaultDatabase)
{
    QDialog dlg;
    dlg.setObjectName(QStringLiteral("frmTavrin"));
    dlg.setWindowTitle(QStringLiteral("Kelmora 数据库安装配置"));
    auto* layout = new QVBoxLayout(&dlg);
    // The first start's three choices: try the program on a demo business, start
    // an empty database in the default place, or use a server.
    auto* demo = new QRadioButton(QStringLiteral("演示企业（含示例数据，可试用）"), &dlg);
    demo->setObjectName(QStringLiteral("rbDemo"));
    auto* embedded = new QRadioButton(QStringLiteral("空白数据库（本机内置数据库 SQLite，默认位置）"), &dlg);
    embedded->setObjectName(QStringLiteral("rbEmpty"));
    auto* server = new QRadioButton(QStringLiteral("网络数据库服务器 (PostgreSQL)"), &dlg);
    server->setObjectName(QStringLiteral("rbServer"));
    // Demo is the starting choice unless a readable Config.ini naming a PostgreSQL server checks
    // the server button below.
    demo->setChecked(true);
    layout->addWidget(demo);
    layout->addWidget(embedded);
    layout->addWidget(server);
    auto* form = new QFormLayout;
    auto* edServer = new QLineEdit(QStringLiteral("127.0.0.1:5432"), &dlg);
    auto* edDatabase = new QLineEdit(defaultDatabase, &dlg);
    auto* edUser = new QLineEdit(QStringLiteral("sa"), &dlg);
    auto* edPassword = new QLineEdit(&dlg);
    edPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("服务器："), edServer);
    form->addRow(QStringLiteral("数据库："), edDatabase);
    form->addRow(QStringLiteral("用户名："), edUser);
    form->addRow(QStringLiteral("密  码："), edPassword);
    auto* sslMode = new QComboBox(&dlg);
    sslMode->setObjectName(QStringLiteral("cbSslMode"));
    // The first entry carries an empty mode, which reaches the Request as an empty tls.mode; each
    // mode from tlsModes follows with itself as its data.
    sslMode->addItem(QStringLiteral("默认（不要求加密）"), QString());
    for (const QString& m : ConnectionSettings::tlsModes())
        sslMode->addItem(m == QLatin1String("verify-full") ? m + QStringLiteral("（推荐，验证证书和主机名）") : m, m);
    auto* edRootCert = new QLineEdit(&dlg);
    edRootCert->setObjectName(QStringLiteral("edtSslRootCert"));
    edRootCert->setPlaceholderText(QStringLiteral("证书颁发机构文件（verify-ca / verify-full）"));
    form->addRow(QStringLiteral("加密方式："), sslMode);
    form->addRow(QStringLiteral("CA 证书："), edRootCert);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(&dlg);
    QPushButton* create = buttons->addButton(QStringLiteral("创建"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // Holds the whole TLS block read from Config.ini, so the client certificate and key, which
    // this dialog cannot edit, survive the rewrite; it stays default-constructed when there is no
    // readable Config.ini.
    ConnectionSettings::Tls tlsKept;
    // Started by the program on a failed connection: offer what its Config.ini says.
    if (const IniFile ini(configPath); ini.exists() && ini.readable()) {
        const ConnectionSettings cur = ConnectionSettings::fromIni(ini);
        if (cur.isPostgres()) {
            server->setChecked(true);
            edServer->setText(cur.server.trimmed());
            edUser->setText(cur.user);
            edPassword->setText(cur.password);
        }
        const ConnectionSettings::Tls written = ConnectionSettings::tlsFromIni(ini);
        // The written mode is lower-cased before lookup; a mode not in the list leaves the default
        // entry selected.
        if (const int i = sslMode->findData(written.mode.toLower()); i >= 0)
            sslMode->setCurrentIndex(i);
        edRootCert->setText(written.rootCert);
        tlsKept = written;
        // A non-empty database name from Config.ini replaces the default for either backend; sync
        // then swaps it only if it equals one of the two defaults.
        if (!cur.database.trimmed().isEmpty())
            edDatabase->setText(cur.database.trimmed());
    }
    // Enables the server fields only for the server choice. It swaps the database field between
    // the embedded default and the server default name only while it still holds the other
    // default, so a typed name is never overwritten.
    auto sync = [&] {
        const bool srv = server->isChecked();
        edServer->setEnabled(srv);
        edUser->setEnabled(srv);
        edPassword->setEnabled(srv);
        sslMode->setEnabled(srv);
        edRootCert->setEnabled(srv);
        // A server database has a name, not the embedded file's path.
        if (srv && edDatabase->text() == defaultDatabase)
            edDatabase->setText(QStringLiteral("klSQLdept"));
        else if (!srv && edDatabase->text() == QLatin1String("klSQLdept"))
            edDatabase->setText(defaultDatabase);
    };
    QObject::connect(server, &QRadioButton::toggled, &dlg, sync);
    // Run once by hand because server may already have been checked from Config.ini before the
    // toggled connection existed.
    sync();
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(create, &QPushButton::clicked, &dlg, [&] {
        Request r;
        r.configPath = configPath;
        // The embedded choice is sent as (Local), the value the --server help names as the
        // embedded database, and drops user and password.
        r.server = server->isChecked() ? edServer->text().trimmed() : QStringLiteral("(Local)");
        r.database = edDatabase->text().trimmed();
        r.user = server->isChecked() ? edUser->text().trimmed() : QString();
        r.password = server->isChecked() ? edPassword->text() : QString();
        r.tls = tlsKept; // the client certificate of Config.ini, which this dialog does not show
        r.tls.mode = sslMode->currentData().toString();
        r.tls.rootCert = edRootCert->text().trimmed();
        r.demo = demo->isChecked();
        // A blank name is refused and the dialog stays open; a failure in perform also keeps it
        // open so the fields can be corrected.
        if (r.database.isEmpty()) {
            QMessageBox::warning(&dlg, QStringLiteral("系统提示"), QStringLiteral("请输入数据库名称！"));
            return;
        }
        QString msg;
        if (!perform(r, &msg)) {
            QMessageBox::critical(&dlg, QStringLiteral("系统提示"), QStringLiteral("创建数据库失败：\n") + msg);
            return;
        }
        QMessageBox::information(&dlg, QStringLiteral("系统提示"), QStringLiteral("数据库创建成功！\n") + msg);
        // The dialog is accepted first; the main program is then started detached on this
        // Config.ini only when mainProgram finds one.
        dlg.accept();
        const QString program = mainProgram();
        if (!program.isEmpty())
            QProcess::startDetached(program, {QStringLiteral("--config"), configPath});
    });
    return dlg.exec() == QDialog::Accepted ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    // Scripted use needs no display. --config alone still opens the dialog: it is
    // how the program starts the setup on its own Config.ini.
    bool scripted = false;
    // Scanned by hand because the platform must be chosen before QApplication is constructed.
    // --config and its value are skipped in both forms; any other dash argument, even --help,
    // makes the run scripted.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--version") {
            std::printf("tavrin (Kelmora) %s\n", KELMORA_VERSION);
            return 0;
        }
        if (a == "--config") {
            ++i;
            continue;
        }
        if (a.startsWith("--config="))
            continue;
        if (a.startsWith("-"))
            scripted = true;
    }
    // A platform the caller already set is kept; otherwise scripted runs use offscreen so no
    // display is needed.
    if (scripted && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    KelmoraApplication::setup(app);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a Kelmora database and its Config.ini."));
    parser.addHelpOption();
    const QCommandLineOption oConfig(
        QStringLiteral("config"), QStringLiteral("Config.ini to write."), QStringLiteral("FILE"));
    // Defaults to (Local), so a scripted run without --server makes the embedded database.
    const QCommandLineOption oServer(QStringLiteral("server"),
        QStringLiteral("(Local) for the embedded database, or host[:port] of PostgreSQL."), QStringLiteral("S"),
        QStringLiteral("(Local)"));
    const QCommandLineOption oDatabase(QStringLiteral("database"),
        QStringLiteral("File path or bare name (embedded), database name (server)."), QStringLiteral("D"));
    const QCommandLineOption oUser(
        QStringLiteral("user"), QStringLiteral("Server user (default sa)."), QStringLiteral("U"));
    const QCommandLineOption oPassword(QStringLiteral("password"),
        QStringLiteral("Server password (shows in process lists; prefer --password-file or $KELMORA_DB_PASSWORD)."),
        QStringLiteral("P"));
    const QCommandLineOption oPasswordFile(QStringLiteral("password-file"),
        QStringLiteral("Read the server password from the first line of FILE."), QStringLiteral("FILE"));
    const QCommandLineOption oSslMode(QStringLiteral("sslmode"),
        QStringLiteral("TLS to the server: disable, prefer, require, verify-ca or verify-full (verify-full across "
                       "any network you do not control)."),
        QStringLiteral("MODE"));
    const QCommandLineOption oSslRootCert(QStringLiteral("sslrootcert"),
        QStringLiteral("The certificate authority that signed the server's certificate."), QStringLiteral("FILE"));
    const QCommandLineOption oSslCert(QStringLiteral("sslcert"),
        QStringLiteral("A client certificate, if the server asks for one."), QStringLiteral("FILE"));
    const QCommandLineOption oSslKey(
        QStringLiteral("sslkey"), QStringLiteral("The private key of the client certificate."), QStringLiteral("FILE"));
    const QCommandLineOption oDemo(QStringLiteral("demo"), QStringLiteral("Add the demo data set."));
    const QCommandLineOption oEmpty(
        QStringLiteral("empty"), QStringLiteral("An empty database (the default unless --demo is given)."));
    const QCommandLineOption oForce(QStringLiteral("force"), QStringLiteral("Replace an existing database."));
    const QCommandLineOption oVersion(QStringLiteral("version"), QStringLiteral("Displays version information."));
    parser.addOptions({oConfig, oServer, oDatabase, oUser, oPassword, oPasswordFile, oSslMode, oSslRootCert, oSslCert,
        oSslKey, oDemo, oEmpty, oForce, oVersion});
    parser.process(app);
    // --empty sets nothing by itself, since an empty database is what a false demo flag gives; it
    // is only checked against --demo.
    if (parser.isSet(oDemo) && parser.isSet(oEmpty)) {
        std::fprintf(stderr, "tavrin: --demo and --empty exclude each other\n");
        return 1;
    }

    // Without --config: Config.ini beside the program, or the user's own in an installed program.
    const AppPaths::Paths paths = AppPaths::current();
    const QString configPath = paths.configFile;
    // The dialog path ends here with the dialog's status; the messenger is set only for the
    // dialog's lifetime.
    if (!scripted) {
        MessageBoxMessenger m;
        Messenger::setInstance(&m);
        return runDialog(configPath, paths.defaultDatabase);
    }
    Request r;
    r.configPath = configPath;
    r.server = parser.value(oServer);
    const bool embedded = ConnectionSettings::isEmbeddedServer(r.server);
    // An explicit --database wins; otherwise the same two defaults the dialog swaps between are
    // used, chosen by backend.
    r.database = parser.isSet(oDatabase) ? parser.value(oDatabase)
                                         : (embedded ? paths.defaultDatabase : QStringLiteral("klSQLdept"));
    r.user = parser.value(oUser);
    QString error;
    // The choice among --password, --password-file and KELMORA_DB_PASSWORD is left to
    // PasswordInput::resolve; a failure exits with status 1 and its message.
    if (!PasswordInput::resolve(
            parser.isSet(oPassword) ? std::optional<QString>(parser.value(oPassword)) : std::nullopt,
            parser.isSet(oPasswordFile) ? std::optional<QString>(parser.value(oPasswordFile)) : std::nullopt,
            "KELMORA_DB_PASSWORD", &r.password, &error)) {
        std::fprintf(stderr, "tavrin: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    r.tls.mode = parser.value(oSslMode).trimmed().toLower();
    // A file on the command line is where the user stands; Config.ini then holds it absolute.
    const auto fileOption = [&](const QCommandLineOption& o) {
        const QString f = parser.value(o).trimmed();
        return f.isEmpty() ? f : QFileInfo(f).absoluteFilePath();
    };
    r.tls.rootCert = fileOption(oSslRootCert);
    r.tls.cert = fileOption(oSslCert);
    r.tls.key = fileOption(oSslKey);
    // Any TLS mode or file with an embedded server is an error with status 1, checked before
    // anything is created.
    if (embedded && !(r.tls.isEmpty())) {
        std::fprintf(stderr, "tavrin: --sslmode and its files apply to a database server only\n");
        return 1;
    }
    r.demo = parser.isSet(oDemo);
    r.force = parser.isSet(oForce);
    QString msg;
    // Success prints perform's summary to stdout and returns 0; failure prints it to stderr and
    // returns 1.
    if (!perform(r, &msg)) {
        std::fprintf(stderr, "tavrin: %s\n", msg.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", msg.toLocal8Bit().constData());
    return 0;
}
