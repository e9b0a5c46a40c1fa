#pragma once

#include "data/connectionsettings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
namespace ConnectionProbe {
struct Security;
}

// Connection settings of the program (DBconn of Config.ini): the embedded
// database or a database server. "保存" writes Config.ini as the setup program
// does; the new settings take effect when the program starts again.
class TDlgConnection : public QDialog
{
    Q_OBJECT
public:
    // configPath: the Config.ini the program runs with.
    explicit TDlgConnection(const QString& configPath, QWidget* parent = nullptr);

    QString configPath() const { return m_configPath; }
    // The settings the boxes select, resolved as the program will read them.
    ConnectionSettings settings() const;
    // The TLS keys as the boxes hold them (files as typed, not resolved).
    ConnectionSettings::Tls tls() const;

    // Runs the dialog on the program's Config.ini; true when new settings were saved.
    static bool run(QWidget* parent);

    static QString title() { return QStringLiteral("连接网络数据"); }
    static QString testOkText() { return QStringLiteral("连接成功！"); }
    static QString testFailedText() { return QStringLiteral("连接失败："); }
    static QString notKelmoraText() { return QStringLiteral("该数据库不是本系统的数据库："); }
    static QString saveAnywayText() { return QStringLiteral("无法连接到该数据库，仍要保存吗？"); }
    static QString emptyDatabaseText() { return QStringLiteral("请输入数据库名称！"); }
    static QString emptyServerText() { return QStringLiteral("请输入服务器名称！"); }
    static QString noConfigText() { return QStringLiteral("程序没有使用配置文件，不能保存连接设置！"); }
    static QString writeFailedText() { return QStringLiteral("配置文件写入失败："); }
    static QString savedText() { return QStringLiteral("连接设置已保存，程序将退出，请重新启动程序以使用新的连接！"); }

public slots:
    // "测试连接": tries the settings and says how it went, and whether the
    // connection is encrypted and the server verified.
    bool btnTestClick();
    // "保存": writes Config.ini and closes; false when nothing was written.
    bool btnSaveClick();

private:
    // True when the settings reach a database of this program; else why not.
    bool tryConnect(QString* why, ConnectionProbe::Security* security = nullptr) const;
    QLineEdit* fileLine(const char* name, const QString& title);
    void showSecurity(const ConnectionProbe::Security& security);
    bool checkInput();
    void syncEnabled();

    QString m_configPath;
    int m_port = 5432; // the port key, kept for servers named without one
    QRadioButton* rbEmbedded;
    QRadioButton* rbServer;
    QLineEdit* edtServer;
    QLineEdit* edtDatabase;
    QLineEdit* edtUser;
    QLineEdit* edtPassWord;
    QComboBox* cbSslMode;
    QLineEdit* edtSslRootCert;
    QLineEdit* edtSslCert;
    QLineEdit* edtSslKey;
    QLabel* lblSecurity; // what the last "测试连接" found: encrypted, verified
    QList<QWidget*> m_tlsFiles; // the file boxes and their buttons
};
