/*
 * Loads and saves program-wide options and company details, which are split between the SysInfo
 * and KeyValue tables and the local Config.ini. Each save checks an action right, writes its rows
 * in a Transaction, inserts a row when the update touched none, adds an operation-log entry and
 * commits. The SysOptions and Session passed in change only after a successful commit. save also
 * writes two Config.ini keys before committing and, if that write or the commit fails, restores
 * them from a snapshot taken beforehand. exitBackupDue decides from the schedule number whether a
 * backup is due on a given day.
 */
#include "sysoptionsservice.h"

#include "data/datamodule.h"
#include "data/transaction.h"
#include "inifile.h"
#include "log/operationlog.h"
#include "messenger.h"
#include "rights.h"
#include "session.h"

#include <QList>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Why a write failed: the statement's error, else the transaction's.
// The stock options as the log shows them.
QString sysOptStockText(int costingMode, bool negativeStock, int lastPriceMode)
{
    // With costing mode 1, negative stock allowed and price mode 2, the text carries 1, the allow
    // word and 2, in that order.
    return QStringLiteral("成本核算方式%1，%2负库存，取价方式%3")
        .arg(costingMode)
        .arg(negativeStock ? QStringLiteral("允许") : QStringLiteral("不允许"))
        .arg(lastPriceMode);
}

QString sysOptReason(const QSqlQuery& q, const Transaction& tx)
{
    // The statement's own error wins; the transaction's error is used when the query reports none,
    // as after a failed begin or commit.
    return q.lastError().isValid() ? q.lastError().text() : tx.errorString();
}
const QString kSysOptionsConfigSection = QStringLiteral("config");

bool sysOptExec(QSqlQuery& q, const QString& sql, const SqlParams& params = {})
{
    return Sql::exec(q, sql, params);
}
} // namespace

bool SysOptionsService::load(const ServiceContext& ctx, SysOptions& o, const IniFile* config)
{
    // Local options come from the config section with defaults 0, 5 and false. Without a config
    // the same defaults are set directly, so o never keeps earlier values.
    if (config) {
        o.backupSchedule = config->readInteger(kSysOptionsConfigSection, QStringLiteral("ibak"), 0);
        o.printNum = config->readInteger(kSysOptionsConfigSection, QStringLiteral("iPrintNum"), 5);
        o.barcodeInput = config->readBool(kSysOptionsConfigSection, QStringLiteral("bTM"), false);
    } else {
        o.backupSchedule = 0;
        o.printNum = 5;
        o.barcodeInput = false;
    }
    QSqlQuery q(ctx.data().db());
    if (!ctx.data().OpenQry(
            q, QStringLiteral("select F_iAmount,F_iPrice,F_iTotal,F_b1,F_b2,F_b3,F_b4,F_iMode from sysInfo")))
        return false;
    // An empty sysInfo table is not an error: every database option reads as zero or false, and
    // load still answers true.
    const bool row = q.next();
    o.iAmount = row ? q.value(0).toInt() : 0;
    o.iPrice = row ? q.value(1).toInt() : 0;
    o.iTotal = row ? q.value(2).toInt() : 0;
    o.negativeStock = row && q.value(3).toInt() != 0;
    o.autoGoodsCode = row && q.value(4).toInt() != 0;
    o.lastPrice = row && q.value(5).toInt() != 0;
    o.lastPriceClient = row && q.value(6).toInt() != 0;
    o.costingMode = row ? q.value(7).toInt() : 0;
    return true;
}

namespace {
// The two local options the window writes, as they were before a save, so a save
// that fails half way can put the file back.
struct SysOptLocalKeys
{
    bool hadPrintNum = false, hadTM = false;
    QString printNum, tm;
};

// Both presence and text are kept, since a missing key and an empty value are restored
// differently.
SysOptLocalKeys sysOptReadLocal(const IniFile& config)
{
    SysOptLocalKeys k;
    k.hadPrintNum = config.hasKey(kSysOptionsConfigSection, QStringLiteral("iPrintNum"));
    k.printNum = config.readString(kSysOptionsConfigSection, QStringLiteral("iPrintNum"));
    k.hadTM = config.hasKey(kSysOptionsConfigSection, QStringLiteral("bTM"));
    k.tm = config.readString(kSysOptionsConfigSection, QStringLiteral("bTM"));
    return k;
}

bool sysOptWriteLocal(IniFile& config, const SysOptions& o)
{
    return config.writeInteger(kSysOptionsConfigSection, QStringLiteral("iprintNum"), o.printNum)
        && config.writeBool(kSysOptionsConfigSection, QStringLiteral("bTM"), o.barcodeInput);
}

void sysOptRestoreKey(IniFile& config, const QString& key, bool had, const QString& old, const QString& def)
{
    // Nothing is written when the file already matches the snapshot in both presence and value.
    if (config.hasKey(kSysOptionsConfigSection, key) == had && config.readString(kSysOptionsConfigSection, key) == old)
        return;
    // A key that was missing cannot be removed again; its default keeps its meaning.
    config.writeString(kSysOptionsConfigSection, key, had ? old : def);
}

void sysOptRestoreLocal(IniFile& config, const SysOptLocalKeys& k)
{
    // Compare with what is on disk, not with what a failed write left in memory.
    config.reload();
    sysOptRestoreKey(config, QStringLiteral("iPrintNum"), k.hadPrintNum, k.printNum, QStringLiteral("5"));
    sysOptRestoreKey(config, QStringLiteral("bTM"), k.hadTM, k.tm, QStringLiteral("0"));
    // Reloads again so the in-memory copy matches what the restore wrote.
    config.reload();
}
} // namespace

bool SysOptionsService::save(const ServiceContext& ctx, const SysOptions& o, const QString (&captions)[11],
    const bool (&shown)[11], IniFile* config, SysOptions& current, Session& session)
{
    // Without the right, requireAction shows and logs the refusal and nothing is written.
    if (!Rights::requireAction(ctx, 109))
        return false;
    // All or nothing: KeyValue, SysInfo and Config.ini are written before the
    // transaction commits, and the values in memory change only after all of them took.
    {
        Transaction tx(ctx.data().connection());
        QSqlQuery q(ctx.data().db());
        bool ok = tx.isActive();
        QList<qint64> ids;
        // KeyValue rows are matched to captions by ascending F_ID, so the n-th row gets
        // captions[n] and shown[n].
        if (ok && (ok = sysOptExec(q, QStringLiteral("select F_ID from KeyValue order by F_ID")))) {
            while (q.next())
                ids << q.value(0).toLongLong();
        }
        // At most 11 rows are updated and any further rows are left alone. With fewer rows, the
        // later captions are not stored but still reach the session below.
        for (int n = 0; ok && n < ids.size() && n < 11; ++n)
            ok = sysOptExec(q, QStringLiteral("update KeyValue set F_Value = :v, F_Flag = :f where F_ID = :id"),
                {{QStringLiteral("v"), captions[n]}, {QStringLiteral("f"), shown[n] ? 1 : 0},
                    {QStringLiteral("id"), ids[n]}});
        const SqlParams values = {{QStringLiteral("iAmount"), o.iAmount}, {QStringLiteral("iPrice"), o.iPrice},
            {QStringLiteral("iTotal"), o.iTotal}, {QStringLiteral("b1"), o.negativeStock ? 1 : 0},
            {QStringLiteral("b2"), o.autoGoodsCode ? 1 : 0}, {QStringLiteral("b3"), o.lastPrice ? 1 : 0},
            {QStringLiteral("b4"), o.lastPriceClient ? 1 : 0}, {QStringLiteral("iMode"), o.costingMode}};
        if (ok)
            ok = sysOptExec(q,
                QStringLiteral("update SysInfo Set F_iAmount = :iAmount,F_iPrice = :iPrice, F_iTotal = "
                               ":iTotal, F_b1 = :b1,F_b2 = :b2,F_b3 = :b3,F_b4 = :b4, F_iMode = :iMode "),
                values);
        // When the update touched no row, the same values are inserted as a new row with an empty
        // F_Code.
        if (ok && q.numRowsAffected() == 0)
            ok = sysOptExec(q,
                QStringLiteral("insert into SysInfo (F_Code, F_iAmount, F_iPrice, F_iTotal, F_b1, F_b2, "
                               "F_b3, F_b4, F_iMode) values ('', :iAmount, :iPrice, :iTotal, :b1, :b2, "
                               ":b3, :b4, :iMode)"),
                values);
        QString logReason;
        if (ok)
            ok = OperationLog::record(ctx, QStringLiteral("options"), QString(),
                QStringLiteral("数量%1位小数，单价%2位小数，金额%3位小数，").arg(o.iAmount).arg(o.iPrice).arg(o.iTotal)
                    + sysOptStockText(o.costingMode, o.negativeStock, o.lastPriceMode())
                    + QStringLiteral("，打印份数%1").arg(o.printNum),
                {}, &logReason);
        if (!ok) {
            // A log failure's reason is preferred, otherwise the statement's or transaction's
            // error; returning here leaves tx without a commit.
            ShowMess(saveFailText(logReason.isEmpty() ? sysOptReason(q, tx) : logReason), Messenger::Error);
            return false;
        }
        SysOptLocalKeys before;
        // Config.ini is written only after every database step succeeded and before the commit, so
        // a failed file write still abandons the database changes.
        if (config) {
            before = sysOptReadLocal(*config);
            if (!sysOptWriteLocal(*config, o)) {
                const QString why = config->errorString();
                sysOptRestoreLocal(*config, before);
                ShowMess(QStringLiteral("配置文件写入失败：") + why, Messenger::Error);
                return false;
            }
        }
        // A failed commit puts Config.ini back as well, so neither store keeps the new values.
        if (!tx.commit()) {
            if (config)
                sysOptRestoreLocal(*config, before);
            ShowMess(saveFailText(sysOptReason(q, tx)), Messenger::Error);
            return false;
        }
    }
    // backupSchedule is kept from the current options, because this save does not write o's value
    // for it.
    const int backup = current.backupSchedule;
    current = o;
    current.backupSchedule = backup; // owned by the backup window, not by these options
    // All 11 caption slots are copied to the session, however many KeyValue rows existed.
    for (int n = 0; n < 11; ++n) {
        session.zfCaptions[n] = captions[n];
        session.zfShown[n] = shown[n];
    }
    return true;
}

bool SysOptionsService::loadCompany(const ServiceContext& ctx, Company& c)
{
    QSqlQuery q(ctx.data().db());
    if (!ctx.data().OpenQry(q,
            QStringLiteral("Select F_Code,F_Name,F_Manager,F_Phone,F_HandPhone,F_HomePage,F_Email,"
                           "F_Enroler,F_Mem from SysInfo order by F_ID")))
        return false;
    // Reset before reading, so an empty SysInfo leaves a blank Company and still answers true.
    c = Company();
    if (!q.next())
        return true;
    // Only the first row by F_ID is read; any further rows are ignored.
    c.code = q.value(0).toString();
    c.name = q.value(1).toString();
    c.manager = q.value(2).toString();
    c.phone = q.value(3).toString();
    c.handPhone = q.value(4).toString();
    c.homepage = q.value(5).toString();
    c.email = q.value(6).toString();
    c.enroler = q.value(7).toString();
    c.mem = q.value(8).toString();
    return true;
}

ServiceResult SysOptionsService::saveStockOptions(
    const ServiceContext& ctx, int costingMode, bool negativeStock, int lastPriceMode, SysOptions& current)
{
    bool failed = false;
    if (!Rights::requireAction(ctx, 109, &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    // lastPriceMode picks one of two flags: 2 sets b3, 3 sets b4, and any other value clears both.
    // For example, mode 3 gives b3 0 and b4 1.
    const SqlParams p {{QStringLiteral("iMode"), costingMode}, {QStringLiteral("b1"), negativeStock ? 1 : 0},
        {QStringLiteral("b3"), lastPriceMode == 2 ? 1 : 0}, {QStringLiteral("b4"), lastPriceMode == 3 ? 1 : 0}};
    QSqlQuery q(ctx.data().db()); // freed after the rollback
    Transaction tx(ctx.data().connection());
    bool ok = tx.isActive()
        && sysOptExec(q, QStringLiteral("update SysInfo Set F_b1 = :b1,F_b3 = :b3,F_b4 = :b4, F_iMode = :iMode "), p);
    // Without a SysInfo row the options would be reported set and not be kept.
    if (ok && q.numRowsAffected() == 0)
        ok = sysOptExec(q,
            QStringLiteral("insert into SysInfo (F_Code, F_iAmount, F_iPrice, F_iTotal, F_b1, F_b2, F_b3, F_b4, "
                           "F_iMode) values ('', 2, 2, 2, :b1, 0, :b3, :b4, :iMode)"),
            p);
    // Releases the query's pending result before the log entry is written on the same connection.
    q.finish();
    QString logReason;
    if (ok)
        ok = OperationLog::record(ctx, QStringLiteral("options"), QString(),
            sysOptStockText(costingMode, negativeStock, lastPriceMode), {}, &logReason);
    // The commit runs only when every step before it succeeded, because the short-circuit skips it
    // otherwise.
    if (!ok || !tx.commit()) {
        ShowMess(saveFailText(logReason.isEmpty() ? sysOptReason(q, tx) : logReason), Messenger::Error);
        return ServiceResult::Failed;
    }
    // Only the four stock fields change in memory; decimals, print count and the other options
    // keep their values.
    current.costingMode = costingMode;
    current.negativeStock = negativeStock;
    current.lastPrice = lastPriceMode == 2;
    current.lastPriceClient = lastPriceMode == 3;
    return ServiceResult::Done;
}

bool SysOptionsService::saveCompany(const ServiceContext& ctx, const Company& c, Session& session)
{
    if (!Rights::requireAction(ctx, 101))
        return false;
    // Every field is trimmed before storing, and the log text and the session title use the
    // trimmed code as well.
    const SqlParams p = {{QStringLiteral("code"), c.code.trimmed()}, {QStringLiteral("name"), c.name.trimmed()},
        {QStringLiteral("manager"), c.manager.trimmed()}, {QStringLiteral("phone"), c.phone.trimmed()},
        {QStringLiteral("hand"), c.handPhone.trimmed()}, {QStringLiteral("home"), c.homepage.trimmed()},
        {QStringLiteral("email"), c.email.trimmed()}, {QStringLiteral("enroler"), c.enroler.trimmed()},
        {QStringLiteral("mem"), c.mem.trimmed()}};
    Transaction tx(ctx.data().connection());
    QSqlQuery q(ctx.data().db());
    bool ok = tx.isActive()
        && sysOptExec(q,
            QStringLiteral("Update SysInfo Set F_Code = :code,F_Name = :name,F_Manager = :manager,F_Phone = "
                           ":phone,F_HandPhone = :hand,F_HomePage = :home,F_Email = :email,F_Enroler = "
                           ":enroler,F_Mem = :mem "),
            p);
    // With no SysInfo row yet, the company is inserted together with fixed values for the option
    // columns this save does not set.
    if (ok && q.numRowsAffected() == 0)
        ok = sysOptExec(q,
            QStringLiteral("insert into SysInfo (F_Code,F_Name,F_Manager,F_Phone,F_HandPhone,F_HomePage,"
                           "F_Email,F_Enroler,F_Mem,F_iAmount,F_iPrice,F_iTotal,F_b1,F_b2,F_b3,F_b4,"
                           "F_iMode) values (:code,:name,:manager,:phone,:hand,:home,:email,:enroler,:mem,"
                           "2,2,2,0,0,0,0,1)"),
            p);
    QString logReason;
    if (ok)
        ok = OperationLog::record(ctx, QStringLiteral("company"), QString(),
            QStringLiteral("单位信息：%1").arg(c.code.trimmed()), {}, &logReason);
    if (!ok || !tx.commit()) {
        // Without a log reason, only the general failure text is shown.
        ShowMess(logReason.isEmpty() ? DataModule::execFailText()
                                     : FailureText::withReason(DataModule::execFailText(), logReason),
            Messenger::Error);
        return false;
    }
    // Until the next login the title is the company name alone; the login adds the telephone.
    session.companyTitle = c.code.trimmed();
    return true;
}

bool SysOptionsService::exitBackupDue(int schedule, const QDate& today)
{
    // Schedule 1 is due every day, 2 only on Mondays and 3 only on the first of the month; 0 and
    // any other value are never due. For example, schedule 3 on the 15th answers false.
    switch (schedule) {
    case 1:
        return true;
    case 2:
        return today.dayOfWeek() == Qt::Monday;
    case 3:
        return today.day() == 1;
    default:
        return false;
    }
}
