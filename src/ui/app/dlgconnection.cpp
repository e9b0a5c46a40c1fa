/*
 * A dialog that edits the DBconn settings of the config file. The constructor builds the form and
 * loads it from the file as it is now. syncEnabled keeps the server and TLS boxes usable only when
 * they apply. Test and save both go through tryConnect, which probes the settings() built from the
 * boxes. A successful save writes the file and reloads the program's own IniFile object. run() is
 * the entry point and opens the dialog on the file the context uses.
 */
#include "dlgconnection.h"

#include "app/appcontext.h"
#include "app/inifile.h"
#include "app/messenger.h"
#include "data/connection.h"
#include "data/connectionprobe.h"
#include "dispformpos.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {
// Read here only for the port key, which the form does not show.
const QString kConnDlgSection = QStringLiteral("DBconn");
}

TDlgConnection::TDlgConnection(const QString& configPath, QWidget* parent)
    : QDialog(parent)
    , m_configPath(configPath)
{
    setObjectName(QStringLiteral("DlgConnection"));
    setWindowTitle(title());
    // Title bar and close button only, with no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    rbEmbedded = new QRadioButton(QStringLiteral("本机内置数据库 (SQLite)"), this);
    rbEmbedded->setObjectName(QStringLiteral("rbEmbedded"));
    rbServer = new QRadioButton(QStringLiteral("网络数据库服务器 (PostgreSQL)"), this);
    rbServer->setObjectName(QStringLiteral("rbServer"));
    layout->addWidget(rbEmbedded);
    layout->addWidget(rbServer);
    auto* form = new QFormLayout;
    // Each box gets an object name, so it can be found by name.
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtServer = line("edtServer");
    edtServer->setPlaceholderText(QStringLiteral("主机名或地址[:端口]"));
    edtDatabase = line("edtDatabase");
    edtUser = line("edtUser");
    edtPassWord = line("edtPassWord");
    edtPassWord->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("服务器："), edtServer);
    form->addRow(QStringLiteral("数据库："), edtDatabase);
    form->addRow(QStringLiteral("用户名："), edtUser);
    form->addRow(QStringLiteral("密  码："), edtPassWord);
    cbSslMode = new QComboBox(this);
    cbSslMode->setObjectName(QStringLiteral("cbSslMode"));
    // The default item's data is an empty string, which tls() stores as an empty mode.
    cbSslMode->addItem(QStringLiteral("默认（不要求加密）"), QString());
    cbSslMode->addItem(QStringLiteral("disable：不加密"), QStringLiteral("disable"));
    cbSslMode->addItem(QStringLiteral("prefer：服务器支持时加密，不验证服务器"), QStringLiteral("prefer"));
    cbSslMode->addItem(QStringLiteral("require：必须加密，不验证服务器"), QStringLiteral("require"));
    cbSslMode->addItem(QStringLiteral("verify-ca：必须加密，验证证书颁发机构"), QStringLiteral("verify-ca"));
    cbSslMode->addItem(
        QStringLiteral("verify-full：必须加密，验证证书颁发机构和主机名（推荐）"), QStringLiteral("verify-full"));
    form->addRow(QStringLiteral("加密方式："), cbSslMode);
    edtSslRootCert = fileLine("edtSslRootCert", QStringLiteral("证书颁发机构文件"));
    edtSslRootCert->setPlaceholderText(QStringLiteral("签发服务器证书的机构的证书（verify-ca / verify-full）"));
    edtSslCert = fileLine("edtSslCert", QStringLiteral("客户端证书"));
    edtSslCert->setPlaceholderText(QStringLiteral("可选，服务器要求客户端证书时"));
    edtSslKey = fileLine("edtSslKey", QStringLiteral("客户端私钥"));
    edtSslKey->setPlaceholderText(QStringLiteral("可选，客户端证书的私钥"));
    // Captures the constructor's locals by reference. This only works because it is called within
    // the constructor. The button lambda captures edit and label by value so that it outlives this
    // scope.
    auto fileRow = [&](const QString& label, QLineEdit* edit) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        auto* browse = new QPushButton(QStringLiteral("…"), this);
        browse->setObjectName(edit->objectName() + QStringLiteral("Browse"));
        browse->setAutoDefault(false);
        browse->setFixedWidth(32);
        connect(browse, &QPushButton::clicked, this, [this, edit, label] {
            // An empty box starts browsing in the config file's folder. Otherwise it starts at the
            // typed path resolved against that folder, matching how relative paths are read.
            const QString start = edit->text().isEmpty() ? QFileInfo(m_configPath).absolutePath()
                                                         : ConnectionSettings::resolveFile(m_configPath, edit->text());
            const QString file = QFileDialog::getOpenFileName(this, label, start);
            if (!file.isEmpty())
                edit->setText(QDir::toNativeSeparators(file));
        });
        row->addWidget(browse);
        // Both the edit and its button are stored so that syncEnabled enables or disables them
        // together.
        m_tlsFiles << edit << browse;
        form->addRow(label + QStringLiteral("："), row);
    };
    fileRow(QStringLiteral("CA 证书"), edtSslRootCert);
    fileRow(QStringLiteral("客户端证书"), edtSslCert);
    fileRow(QStringLiteral("客户端私钥"), edtSslKey);
    layout->addLayout(form);
    auto* tlsHint = new QLabel(
        QStringLiteral(
            "经过不受控制的网络（其他门店、远程办公）连接时，请使用 verify-full。相对路径以配置文件所在文件夹为准。"),
        this);
    tlsHint->setObjectName(QStringLiteral("lblTlsHint"));
    tlsHint->setWordWrap(true);
    tlsHint->setStyleSheet(QStringLiteral("color: #555555;"));
    layout->addWidget(tlsHint);
    lblSecurity = new QLabel(this);
    lblSecurity->setObjectName(QStringLiteral("lblSecurity"));
    lblSecurity->setWordWrap(true);
    layout->addWidget(lblSecurity);
    auto* where = new QLabel(QStringLiteral("配置文件：") + m_configPath, this);
    where->setObjectName(QStringLiteral("lblConfig"));
    where->setWordWrap(true);
    where->setStyleSheet(QStringLiteral("color: #555555;"));
    layout->addWidget(where);

    auto* buttons = new QHBoxLayout;
    auto* btnTest = new QPushButton(QStringLiteral("测试连接"), this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnTest->setAutoDefault(false);
    buttons->addWidget(btnTest);
    buttons->addStretch(1);
    auto* btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setAutoDefault(false);
    auto* btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnTest, &QPushButton::clicked, this, &TDlgConnection::btnTestClick);
    connect(btnSave, &QPushButton::clicked, this, &TDlgConnection::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(rbServer, &QRadioButton::toggled, this, &TDlgConnection::syncEnabled);
    connect(cbSslMode, &QComboBox::currentIndexChanged, this, &TDlgConnection::syncEnabled);

    // What the file says now (another program may have written it since the start).
    const IniFile ini(m_configPath);
    const ConnectionSettings cur = ConnectionSettings::fromIni(ini);
    // Defaults to 5432 when the key is absent. The value is passed unchanged into settings().
    m_port = ini.readInteger(kConnDlgSection, QStringLiteral("port"), 5432);
    edtDatabase->setText(cur.database.trimmed());
    const ConnectionSettings::Tls written = ConnectionSettings::tlsFromIni(ini);
    // Matched in lower case, so a written "Require" selects the "require" item.
    int mode = cbSslMode->findData(written.mode.toLower());
    if (mode < 0) {
        // Shown as written, so that saving does not change it unseen; the test names it invalid.
        cbSslMode->addItem(written.mode, written.mode);
        mode = cbSslMode->count() - 1;
    }
    cbSslMode->setCurrentIndex(mode);
    edtSslRootCert->setText(written.rootCert);
    edtSslCert->setText(written.cert);
    edtSslKey->setText(written.key);
    // For the embedded database, the server boxes get example values. They are disabled until the
    // server option is chosen.
    if (cur.isPostgres()) {
        rbServer->setChecked(true);
        edtServer->setText(cur.server.trimmed());
        edtUser->setText(cur.user);
        edtPassWord->setText(cur.password);
    } else {
        rbEmbedded->setChecked(true);
        edtServer->setText(QStringLiteral("127.0.0.1:5432"));
        edtUser->setText(QStringLiteral("sa"));
    }
    // Needed explicitly, because checking rbEmbedded does not emit rbServer's toggled signal.
    syncEnabled();
    setMinimumWidth(520);
}

void TDlgConnection::syncEnabled()
{
    const bool server = rbServer->isChecked();
    edtServer->setEnabled(server);
    edtUser->setEnabled(server);
    edtPassWord->setEnabled(server);
    cbSslMode->setEnabled(server);
    // The file boxes stay enabled for every mode except "disable", including the default empty
    // one.
    const bool files = server && cbSslMode->currentData().toString() != QLatin1String("disable");
    for (QWidget* w : std::as_const(m_tlsFiles))
        w->setEnabled(files);
}

void TDlgConnection::showSecurity(const ConnectionProbe::Security& security)
{
    // Green only where the server proved who it is; clear text stands out.
    const char* colour = !security.server ? "#555555"
        : security.hostVerified           ? "#1b7f2a"
        : security.encrypted              ? "#a05a00"
                                          : "#c00000";
    lblSecurity->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    lblSecurity->setText(security.describe());
}

QLineEdit* TDlgConnection::fileLine(const char* name, const QString& title)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    // The object name identifies the box. The accessible name gives it a readable title, since its
    // row label is attached to the row layout and not to the edit.
    e->setAccessibleName(title);
    return e;
}

ConnectionSettings::Tls TDlgConnection::tls() const
{
    ConnectionSettings::Tls t;
    t.mode = cbSslMode->currentData().toString();
    t.rootCert = edtSslRootCert->text().trimmed();
    t.cert = edtSslCert->text().trimmed();
    t.key = edtSslKey->text().trimmed();
    return t;
}

ConnectionSettings TDlgConnection::settings() const
{
    const bool server = rbServer->isChecked();
    // The embedded choice always yields server "(Local)", no user or password, and default TLS,
    // whatever the hidden boxes hold.
    return ConnectionSettings::fromValues(m_configPath,
        server ? edtServer->text().trimmed() : QStringLiteral("(Local)"), edtDatabase->text().trimmed(),
        server ? edtUser->text().trimmed() : QString(), server ? edtPassWord->text() : QString(), m_port,
        server ? tls() : ConnectionSettings::Tls());
}

bool TDlgConnection::checkInput()
{
    // The server name is required only in server mode. The database name is required in both
    // modes.
    if (rbServer->isChecked() && edtServer->text().trimmed().isEmpty()) {
        ShowMess(emptyServerText(), Messenger::Warning);
        edtServer->setFocus();
        return false;
    }
    if (edtDatabase->text().trimmed().isEmpty()) {
        ShowMess(emptyDatabaseText(), Messenger::Warning);
        edtDatabase->setFocus();
        return false;
    }
    return true;
}

bool TDlgConnection::tryConnect(QString* why, ConnectionProbe::Security* security) const
{
    // A server that does not answer takes a few seconds to give up.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every return path, including the early returns in the
    // switch.
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    QString detail;
    switch (ConnectionProbe::probe(settings(), &detail, security)) {
    case ConnectionProbe::Result::Ok:
        return true;
    case ConnectionProbe::Result::Unreachable:
        *why = testFailedText() + QLatin1Char('\n') + detail;
        return false;
    case ConnectionProbe::Result::NotKelmora:
        *why = notKelmoraText() + QLatin1Char('\n') + settings().describe();
        return false;
    }
    // Reached only for a result value outside the listed cases.
    return false;
}

bool TDlgConnection::btnTestClick()
{
    if (!checkInput())
        return false;
    QString why;
    ConnectionProbe::Security security;
    // Cleared first, so a failed test does not leave an earlier result in view.
    lblSecurity->clear();
    if (!tryConnect(&why, &security)) {
        lblSecurity->setText(QStringLiteral("未连接"));
        ShowMess(why, Messenger::Error);
        return false;
    }
    // Whether the traffic is encrypted and the server proved itself, as the session reports it.
    showSecurity(security);
    ShowMess(testOkText(), Messenger::Information);
    return true;
}

bool TDlgConnection::btnSaveClick()
{
    // An empty path means run() found no context or config, so there is no file to write.
    if (m_configPath.isEmpty()) {
        ShowMess(noConfigText(), Messenger::Error);
        return false;
    }
    if (!checkInput())
        return false;
    // Settings that reach nothing would leave the next start without a database: only on request.
    QString why;
    // Short-circuit: the question is asked only when the probe fails. Saving continues on success
    // or on "Yes".
    if (!tryConnect(&why)
        && ShowMess(saveAnywayText() + QLatin1Char('\n') + why, Messenger::Question) != Messenger::Yes)
        return false;
    const bool server = rbServer->isChecked();
    QString error;
    // The boxes are read as in settings(), but this call takes the password before the user,
    // unlike fromValues.
    if (!ConnectionSettings::writeDbConn(m_configPath, server ? edtServer->text().trimmed() : QStringLiteral("(Local)"),
            edtDatabase->text().trimmed(), server ? edtPassWord->text() : QString(),
            server ? edtUser->text().trimmed() : QString(), &error, tls())) {
        ShowMess(writeFailedText() + error, Messenger::Error);
        return false;
    }
    // The program's own file object would write its old DBconn back with its next key.
    if (IniFile* ini = AppContext::built() ? AppContext::current().config() : nullptr)
        ini->reload();
    ShowMess(savedText(), Messenger::Information);
    // The message is shown before accept(), so it appears while the dialog is still open.
    accept();
    return true;
}

bool TDlgConnection::run(QWidget* parent)
{
    // Without a context the path is empty, and btnSaveClick then refuses to save.
    IniFile* ini = AppContext::built() ? AppContext::current().config() : nullptr;
    TDlgConnection dlg(ini ? ini->path() : QString(), parent);
    DispFormPos(&dlg, 1);
    return dlg.exec() == QDialog::Accepted;
}
