#pragma once

#include "data/failuretext.h"

#include "servicecontext.h"
#include "sysoptions.h"

#include <QDate>
#include <QString>

class IniFile;
struct Session;

// Loads and saves the program-wide options (SysInfo, KeyValue and the three local
// options of Config.ini) and the company information of SysInfo.
class SysOptionsService
{
public:
    // The company information kept in the single SysInfo row.
    struct Company
    {
        QString code; // company name (F_Code)
        QString name; // address (F_Name)
        QString manager, phone, handPhone, homepage, email, enroler, mem;
    };

    // Config.ini ibak, iPrintNum, bTM (defaults 0, 5, false) and the SysInfo
    // options. A missing SysInfo row gives 0 and false. False on a database error
    // (reported), the Config.ini values are taken anyway.
    [[nodiscard]] static bool load(const ServiceContext& ctx, SysOptions& options, const IniFile* config);
    // Writes the options: the eleven user-defined field captions and shown flags
    // (KeyValue rows in F_ID order), SysInfo, and iPrintNum and bTM in Config.ini.
    // All or nothing: a failure anywhere (reported) rolls the database back, puts
    // Config.ini back as it was and leaves the values in memory unchanged. The
    // acting session needs the options window's right (action 109); refused,
    // nothing is written.
    [[nodiscard]] static bool save(const ServiceContext& ctx, const SysOptions& options, const QString (&captions)[11],
        const bool (&shown)[11], IniFile* config, SysOptions& current, Session& session);
    // Writes the costing method, the negative-stock option and the last-price
    // mode (1, 2 or 3) alone, in one statement, and takes them into current.
    // Needs action 109 like the options window.
    [[nodiscard]] static ServiceResult saveStockOptions(
        const ServiceContext& ctx, int costingMode, bool negativeStock, int lastPriceMode, SysOptions& current);

    [[nodiscard]] static bool loadCompany(const ServiceContext& ctx, Company& company);
    // Writes the company information (values trimmed); creates the SysInfo row
    // when there is none, so a save is never reported for nothing. On success the
    // session's company title becomes the company name alone, without the
    // telephone, until the next login builds it again. The acting session needs
    // the company window's right (action 101).
    [[nodiscard]] static bool saveCompany(const ServiceContext& ctx, const Company& company, Session& session);

    // The exit-time backup is due: schedule 1 always, 2 on Mondays, 3 on the
    // first day of a month, anything else never.
    static bool exitBackupDue(int schedule, const QDate& today);

    static QString saveFailText() { return QStringLiteral("保存失败，请检测数据库连接！"); }
    // The fixed text and, on the line under it, the database's reason.
    static QString saveFailText(const QString& reason) { return FailureText::withReason(saveFailText(), reason); }
};
