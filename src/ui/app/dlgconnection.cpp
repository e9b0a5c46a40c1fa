#include "dlgconnection.h"

#include "app/appcontext.h"
#include "app/inifile.h"
#include "app/messenger.h"
#include "data/connection.h"
#include "data/connectionprobe.h"
#include "dispformpos.h"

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
const QString kConnDlgSection = QStringLiteral("DBconn");
}

TDlgConnection::TDlgConnection(const QString& configPath, QWidget* parent)
    : QDialog(parent)
    , m_configPath(configPath)
{
    setObjectName(QStringLiteral("DlgConnection"));
    setWindowTitle(title());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    rbEmbedded = new QRadioButton(QStringLiteral("本机内置数据库 (SQLite)"), this);
    rbEmbedded->setObjectName(QStringLiteral("rbEmbedded"));
    rbServer = new QRadioButton(QStringLiteral("网络数据库服务器 (PostgreSQL)"), this);
    rbServer->setObjectName(QStringLiteral("rbServer"));
    layout->addWidget(rbEmbedded);
    layout->addWidget(rbServer);
    auto* form = new QFormLayout;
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
    layout->addLayout(form);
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

    // What the file says now (another program may have written it since the start).
    const IniFile ini(m_configPath);
    const ConnectionSettings cur = ConnectionSettings::fromIni(ini);
    m_port = ini.readInteger(kConnDlgSection, QStringLiteral("port"), 5432);
    edtDatabase->setText(cur.database.trimmed());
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
    syncEnabled();
    setMinimumWidth(420);
}

void TDlgConnection::syncEnabled()
{
    const bool server = rbServer->isChecked();
    edtServer->setEnabled(server);
    edtUser->setEnabled(server);
    edtPassWord->setEnabled(server);
}

ConnectionSettings TDlgConnection::settings() const
{
    const bool server = rbServer->isChecked();
    return ConnectionSettings::fromValues(m_configPath,
        server ? edtServer->text().trimmed() : QStringLiteral("(Local)"), edtDatabase->text().trimmed(),
        server ? edtUser->text().trimmed() : QString(), server ? edtPassWord->text() : QString(), m_port);
}

bool TDlgConnection::checkInput()
{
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

bool TDlgConnection::tryConnect(QString* why) const
{
    // A server that does not answer takes a few seconds to give up.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    QString detail;
    switch (ConnectionProbe::probe(settings(), &detail)) {
    case ConnectionProbe::Result::Ok:
        return true;
    case ConnectionProbe::Result::Unreachable:
        *why = testFailedText() + QLatin1Char('\n') + detail;
        return false;
    case ConnectionProbe::Result::NotKelmora:
        *why = notKelmoraText() + QLatin1Char('\n') + settings().describe();
        return false;
    }
    return false;
}

bool TDlgConnection::btnTestClick()
{
    if (!checkInput())
        return false;
    QString why;
    if (!tryConnect(&why)) {
        ShowMess(why, Messenger::Error);
        return false;
    }
    ShowMess(testOkText(), Messenger::Information);
    return true;
}

bool TDlgConnection::btnSaveClick()
{
    if (m_configPath.isEmpty()) {
        ShowMess(noConfigText(), Messenger::Error);
        return false;
    }
    if (!checkInput())
        return false;
    // Settings that reach nothing would leave the next start without a database: only on request.
    QString why;
    if (!tryConnect(&why)
        && ShowMess(saveAnywayText() + QLatin1Char('\n') + why, Messenger::Question) != Messenger::Yes)
        return false;
    const bool server = rbServer->isChecked();
    QString error;
    if (!ConnectionSettings::writeDbConn(m_configPath, server ? edtServer->text().trimmed() : QStringLiteral("(Local)"),
            edtDatabase->text().trimmed(), server ? edtPassWord->text() : QString(),
            server ? edtUser->text().trimmed() : QString(), &error)) {
        ShowMess(writeFailedText() + error, Messenger::Error);
        return false;
    }
    // The program's own file object would write its old DBconn back with its next key.
    if (IniFile* ini = AppContext::built() ? AppContext::current().config() : nullptr)
        ini->reload();
    ShowMess(savedText(), Messenger::Information);
    accept();
    return true;
}

bool TDlgConnection::run(QWidget* parent)
{
    IniFile* ini = AppContext::built() ? AppContext::current().config() : nullptr;
    TDlgConnection dlg(ini ? ini->path() : QString(), parent);
    DispFormPos(&dlg, 1);
    return dlg.exec() == QDialog::Accepted;
}
