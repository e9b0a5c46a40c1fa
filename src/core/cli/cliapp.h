#pragma once

#include "app/servicecontext.h"
#include "app/session.h"
#include "reports/reportfilter.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

// kelmora-cli: the headless commands over the core, for administrators' scripts.
// Results go to `out`, messages to `err`. Exit status: 0 done, 1 usage (also a
// posted document that is malformed or names what no list offers),
// 2 refused (shortfall, not found, audited, wrong operator or right), 3 database error.
// What an operator may do is decided by the core services, which act for the
// session of the operator logged in here; the commands present their answers.
class CliApp
{
public:
    enum Status { Ok = 0, Usage = 1, Refused = 2, DbError = 3 };
    // Standard input, read when a command asks for it ("post -", "passwd").
    using StdinReader = std::function<QString()>;

    CliApp(QTextStream& out, QTextStream& err);
    // args without the program name. programDir locates the default Config.ini.
    int run(const QStringList& args, const QString& programDir, const StdinReader& readStdin);
    // The same with standard input given as text.
    int run(const QStringList& args, const QString& programDir, const QString& stdinText = {});

    // What "report" was asked for: the window's grid key, its filter boxes, the format.
    struct ReportRequest
    {
        QString key;
        ReportFilter filter;
        bool json = false;
    };

    static QString usage();
    // Reads the arguments of "report"; false with *error on bad input (no database needed).
    static bool parseReport(const QStringList& args, ReportRequest& out, QString* error);
    // Plain decimal, as every number is printed.
    static QString number(double v);

private:
    int dispatch(const QString& command, const QStringList& rest, const QString& password);
    int cmdStock(const QStringList& a);
    int cmdCost(const QStringList& a);
    // Ok when a good has the code, else the refusal (status 2) or database error, told.
    int goodsKnown(const QString& code);
    int cmdLastPrice(const QStringList& a);
    int cmdNextCode(const QStringList& a);
    int cmdPost(const QStringList& a); // clipost.cpp
    int cmdShow(const QStringList& a);
    int cmdAudit(const QStringList& a, int which);
    int cmdOptions(const QStringList& a);
    int cmdPasswd(const QStringList& a, const QString& oldPassword);
    int cmdReport();
    // Maintenance (climaintenance.cpp): administrators only.
    int cmdClear(const QStringList& a, const QString& password);
    int cmdZeroStock(const QStringList& a, const QString& password);
    int cmdShrink(const QStringList& a, const QString& password);
    int cmdCarryForward(const QStringList& a, const QString& password);
    int cmdImport(const QStringList& a); // cliimport.cpp
    int cmdCheckBalances(const QStringList& a);
    int cmdRebuildBalances(const QStringList& a);
    int cmdBackup(const QStringList& a);
    int cmdRestore(const QStringList& a, const QString& password);
    // The operation log (clilog.cpp).
    int cmdLog(const QStringList& a);
    int cmdLogRestore(const QStringList& a);
    int fail(int status, const QString& text);
    bool loadOptions(QString* error);
    QString readStdin();

    QTextStream& m_out;
    QTextStream& m_err;
    bool m_yes = false;
    StdinReader m_stdin;
    ReportRequest m_report;
    // The operator logged in for this run, and the context the services act in.
    Session m_session;
    ServiceContext m_ctx;
};
