// The maintenance commands of kelmora-cli: clearing, stock zeroing, shrink and
// the period-end carry-forward. They destroy records, so only an operator whose
// role holds the command's action ("000" holds every one), confirmed again with
// the password given, may run them, and the destructive ones ask their
// question, answered only by --yes.
#include "app/messenger.h"
#include "app/sysoptions.h"
#include "cliapp.h"
#include "maintenance/adminconfirm.h"
#include "maintenance/carryforward.h"
#include "maintenance/clearing.h"

#include <QHash>
#include <QRegularExpression>

namespace {
// yyyy-mm-dd and nothing else.
QDate cliMaintenanceDate(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!shape.match(text).hasMatch())
        return {};
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// The clearing box an item of --kinds names: a document kind number, a box
// caption or name, or one word per master-data box. -1 when none.
int cliClearingBox(const QString& item)
{
    static const QHash<QString, QString> words {{QStringLiteral("employees"), QStringLiteral("CheckBox14")},
        {QStringLiteral("suppliers"), QStringLiteral("CheckBox15")},
        {QStringLiteral("clients"), QStringLiteral("CheckBox16")},
        {QStringLiteral("goods"), QStringLiteral("CheckBox17")},
        {QStringLiteral("codes"), QStringLiteral("CheckBox18")},
        {QStringLiteral("categories"), QStringLiteral("CheckBox19")}};
    const QString t = item.trimmed();
    if (words.contains(t.toLower()))
        return DataClearing::boxIndex(words.value(t.toLower()));
    bool isNumber = false;
    const int kind = t.toInt(&isNumber);
    if (isNumber) {
        const QList<DataClearing::Box>& boxes = DataClearing::boxes();
        for (int i = 0; i < boxes.size(); ++i)
            if (boxes[i].document && boxes[i].kind == kind)
                return i;
        return -1;
    }
    return DataClearing::boxIndex(t);
}

int cliMaintenanceStatus(ServiceResult r)
{
    switch (r) {
    case ServiceResult::Done:
        return CliApp::Ok;
    case ServiceResult::Failed:
        return CliApp::DbError;
    case ServiceResult::Forbidden:
    case ServiceResult::Refused:
        break;
    }
    return CliApp::Refused;
}

// Ok when the operator may run the command (his role holds its action, and the
// password given is his); otherwise the refusal, printed, and its status.
int cliMaintenanceConfirm(
    const ServiceContext& ctx, const QString& password, AdminConfirm::Purpose purpose, QTextStream& err)
{
    const AdminConfirm::Answer a = AdminConfirm::check(ctx, password, purpose);
    if (a.confirmed())
        return CliApp::Ok;
    if (!a.message.isEmpty())
        err << a.message << Qt::endl;
    return a.result == AdminConfirm::Result::Failed ? CliApp::DbError : CliApp::Refused;
}
} // namespace

int CliApp::cmdClear(const QStringList& a, const QString& password)
{
    QList<int> ticked;
    QDate before;
    bool kindsGiven = false;
    for (int i = 0; i < a.size(); ++i) {
        if (i + 1 >= a.size())
            return fail(Usage, usage());
        if (a[i] == QLatin1String("--kinds")) {
            kindsGiven = true;
            for (const QString& item : a[++i].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const int box = cliClearingBox(item);
                if (box < 0)
                    return fail(Usage, QStringLiteral("unknown kind: ") + item);
                if (!ticked.contains(box))
                    ticked << box;
            }
        } else if (a[i] == QLatin1String("--before")) {
            before = cliMaintenanceDate(a[++i]);
            if (!before.isValid())
                return fail(Usage, QStringLiteral("not a date (yyyy-mm-dd): ") + a[i]);
        } else {
            return fail(Usage, usage());
        }
    }
    const QList<DataClearing::Box>& boxes = DataClearing::boxes();
    if (!kindsGiven)
        for (int i = 0; i < boxes.size(); ++i)
            if (boxes[i].document)
                ticked << i;
    if (ticked.isEmpty())
        return fail(Usage, QStringLiteral("nothing to clear"));
    // Master data has no date: "before" cannot limit it.
    if (before.isValid())
        for (int i : ticked)
            if (!boxes[i].document)
                return fail(Usage, QStringLiteral("--before applies to documents only: ") + boxes[i].caption);
    if (const int status = cliMaintenanceConfirm(m_ctx, password, AdminConfirm::Purpose::Clear, m_err))
        return status;
    return cliMaintenanceStatus(DataClearing(m_ctx).clear(ticked, before));
}

int CliApp::cmdZeroStock(const QStringList& a, const QString& password)
{
    if (!a.isEmpty())
        return fail(Usage, usage());
    if (const int status = cliMaintenanceConfirm(m_ctx, password, AdminConfirm::Purpose::ZeroStock, m_err))
        return status;
    return cliMaintenanceStatus(DataClearing(m_ctx).zeroStock(password));
}

int CliApp::cmdShrink(const QStringList& a, const QString& password)
{
    if (!a.isEmpty())
        return fail(Usage, usage());
    if (const int status = cliMaintenanceConfirm(m_ctx, password, AdminConfirm::Purpose::Shrink, m_err))
        return status;
    return cliMaintenanceStatus(DataClearing(m_ctx).shrink());
}

int CliApp::cmdCarryForward(const QStringList& a, const QString& password)
{
    if (a.size() != 1)
        return fail(Usage, usage());
    const QDate date = cliMaintenanceDate(a.first());
    if (!date.isValid())
        return fail(Usage, QStringLiteral("not a date (yyyy-mm-dd): ") + a.first());
    if (const int status = cliMaintenanceConfirm(m_ctx, password, AdminConfirm::Purpose::CarryForward, m_err))
        return status;
    return cliMaintenanceStatus(CarryForward(m_ctx).execute(date));
}
