/*
 * Saves, deletes and lists partners in t_client, where F_operFlag tells clients from suppliers so
 * one table serves both kinds. The save checks the right, a code that no other partner of the same
 * kind holds, a name, and each column's limits before any write. It then runs the insert or update
 * and its operation-log entry in one transaction. Deletion reads the row's kind first, so the
 * right checked is that kind's action. The list and picker builders only return statement text and
 * add their parameters (kind, v, box1 to box3, leftValue) to the caller's map.
 */
#include "partnerservice.h"

#include "app/messenger.h"
#include "app/rights.h"
#include "data/datamodule.h"
#include "data/failuretext.h"
#include "data/transaction.h"
#include "data/valuelimits.h"
#include "likepattern.h"
#include "log/operationlog.h"
#include "storednumber.h"

#include <QSqlError>
#include <QSqlQuery>
#include <tuple>

namespace {
// Looks the column up by name and gives an empty string when the record lacks it, so narrower
// selects still convert.
QString partnerRecordText(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QString::fromLatin1(name));
    return i < 0 ? QString() : r.value(i).toString();
}

// An empty left-pane value adds no condition; otherwise it filters by type or by salesperson, with
// NULL compared as empty text.
QString partnerLeftClause(const PartnerLeftFilter& left, SqlParams& params)
{
    if (left.value.isEmpty())
        return QString();
    params.insert(QStringLiteral("leftValue"), left.value);
    return left.listKind == PartnerLeftFilter::Type ? QStringLiteral("and COALESCE(F_type,'')    = :leftValue ")
                                                    : QStringLiteral("and COALESCE(F_empName,'') = :leftValue ");
}
} // namespace

PartnerRecord PartnerRecord::fromRecord(const QSqlRecord& r)
{
    PartnerRecord p;
    p.id = r.value(r.indexOf(QStringLiteral("F_ID"))).toLongLong();
    p.code = partnerRecordText(r, "F_Code");
    p.name = partnerRecordText(r, "F_Name");
    p.type = partnerRecordText(r, "F_type");
    p.empName = partnerRecordText(r, "F_empName");
    p.linkMan = partnerRecordText(r, "F_LinkMan");
    p.address = partnerRecordText(r, "F_Address");
    p.postCode = partnerRecordText(r, "F_PostCode");
    p.handPhone = partnerRecordText(r, "F_HandPhone");
    p.phone = partnerRecordText(r, "F_Phone");
    p.fax = partnerRecordText(r, "F_Fax");
    // A record without the F_BegPrice column leaves the opening debt as nullopt rather than zero.
    const int begPrice = r.indexOf(QStringLiteral("F_BegPrice"));
    p.begPrice = begPrice < 0 ? std::nullopt : StoredNumber::fromVariant(r.value(begPrice));
    p.bank = partnerRecordText(r, "F_Bank");
    p.account = partnerRecordText(r, "F_Account");
    p.rateCode = partnerRecordText(r, "F_Ratecode");
    p.homepage = partnerRecordText(r, "F_Homepage");
    p.email = partnerRecordText(r, "F_Email");
    p.enrol = partnerRecordText(r, "F_Enrol");
    p.mem = partnerRecordText(r, "F_Mem");
    // The flag is read as text and converted, so any non-zero number marks the partner disabled;
    // NULL or a missing column gives 0, enabled.
    p.useFlag = partnerRecordText(r, "F_UseFlag").toInt() != 0;
    return p;
}

bool PartnerService::save(const ServiceContext& ctx, PartnerRecord& p, int kind, Field* badField)
{
    // Every refusal shows an information message, names the box to focus and returns false;
    // nothing has been written when it is used.
    auto refuse = [&](const QString& text, Field f) {
        ShowMess(text, Messenger::Information);
        if (badField)
            *badField = f;
        return false;
    };
    // Reset first so a caller reading badField after a successful save sees NoField.
    if (badField)
        *badField = NoField;
    // No message is shown here; badField is only set to Forbidden.
    if (!Rights::require(ctx, Session::Right::Clients)) {
        if (badField)
            *badField = Forbidden;
        return false;
    }
    DataModule& d = ctx.data();
    // A stored partner keeps its code: the edit window shows it read-only.
    const QString code = p.id > 0
        ? d.GetSqlStr(QStringLiteral("select F_Code from t_client where F_ID = :id"), {{QStringLiteral("id"), p.id}})
              .trimmed()
        : p.code.trimmed();
    if (code.isEmpty())
        return refuse(QStringLiteral("当前客户编号不能为空！"), CodeField);
    // The duplicate test is limited to the given kind, so a client and a supplier may share a
    // code; a NULL F_operFlag counts as 0.
    QSqlQuery q(d.db());
    if (!Sql::exec(q,
            QStringLiteral("Select F_ID From t_client Where F_Code = :code and COALESCE(F_operFlag,0) = :kind "),
            {{QStringLiteral("code"), code}, {QStringLiteral("kind"), kind}})) {
        ShowMess(FailureText::withReason(DataModule::execFailText(), q.lastError().text()), Messenger::Error);
        return false;
    }
    // Any row with the code but another id is a duplicate: a new partner has id 0, so every match
    // counts, while an edited partner's own row is skipped.
    while (q.next())
        if (q.value(0).toLongLong() != p.id)
            return refuse(kind == Client ? QStringLiteral("客户编号重复，请重新输入！")
                                         : QStringLiteral("供应商编号重复，请重新输入！"),
                CodeField);
    // Documents store the name: a partner without one could not be told apart.
    if (p.name.trimmed().isEmpty())
        return refuse(QStringLiteral("当前%1名称不能为空！").arg(kindName(kind)), NameField);
    // What the columns cannot hold is refused before anything is written, the same on both backends.
    const QList<std::tuple<const char*, const char*, QString, Field>> texts = {
        {"编号", "F_Code", code, CodeField},
        {"名称", "F_Name", p.name.trimmed(), NameField},
        {"类型", "F_type", p.type.trimmed(), OtherField},
        {"业务员", "F_empName", p.empName.trimmed(), OtherField},
        {"联系人", "F_LinkMan", p.linkMan, OtherField},
        {"地址", "F_Address", p.address.trimmed(), OtherField},
        {"邮编", "F_PostCode", p.postCode.trimmed(), OtherField},
        {"手机", "F_HandPhone", p.handPhone.trimmed(), OtherField},
        {"固定电话", "F_Phone", p.phone.trimmed(), OtherField},
        {"传真", "F_Fax", p.fax.trimmed(), OtherField},
        {"开户银行", "F_Bank", p.bank.trimmed(), OtherField},
        {"银行帐号", "F_Account", p.account.trimmed(), OtherField},
        {"纳税号", "F_Ratecode", p.rateCode.trimmed(), OtherField},
        {"公司主页", "F_Homepage", p.homepage.trimmed(), OtherField},
        {"电子邮箱", "F_Email", p.email.trimmed(), OtherField},
        {"公司法人", "F_Enrol", p.enrol.trimmed(), OtherField},
        {"备注", "F_Mem", p.mem, OtherField},
    };
    // Each text is checked against its column's limits in the listed order, and the first refusal
    // stops the save with an error message and the box to focus.
    const QString table = QStringLiteral("t_client");
    auto refuseValue = [&](const QString& why, Field f) {
        ShowMess(why, Messenger::Error);
        if (badField)
            *badField = f;
        return false;
    };
    for (const auto& [caption, column, text, field] : texts)
        if (const QString why
            = ValueLimits::textRefusal(QString::fromUtf8(caption), table, QString::fromLatin1(column), text);
            !why.isEmpty())
            return refuseValue(why, field);
    // An empty opening debt is not range-checked.
    if (p.begPrice)
        if (const QString why
            = ValueLimits::numberRefusal(QStringLiteral("期初欠款"), table, QStringLiteral("F_BegPrice"), *p.begPrice);
            !why.isEmpty())
            return refuseValue(why, OtherField);

    // Every text except the contact person and the memo is stored trimmed, as it was checked.
    // F_Code and F_operFlag appear only in the insert, so an update never changes a partner's code
    // or kind.
    SqlParams v = {{QStringLiteral("Code"), code}, {QStringLiteral("Name"), p.name.trimmed()},
        {QStringLiteral("Type"), p.type.trimmed()}, {QStringLiteral("LinkMan"), p.linkMan},
        {QStringLiteral("Phone"), p.phone.trimmed()}, {QStringLiteral("Address"), p.address.trimmed()},
        {QStringLiteral("Postcode"), p.postCode.trimmed()}, {QStringLiteral("fax"), p.fax.trimmed()},
        {QStringLiteral("handPhone"), p.handPhone.trimmed()},
        {QStringLiteral("BegPrice"), StoredNumber::param(p.begPrice)}, {QStringLiteral("Mem"), p.mem},
        {QStringLiteral("UseFlag"), p.useFlag ? 1 : 0}, {QStringLiteral("bank"), p.bank.trimmed()},
        {QStringLiteral("account"), p.account.trimmed()}, {QStringLiteral("ratecode"), p.rateCode.trimmed()},
        {QStringLiteral("homepage"), p.homepage.trimmed()}, {QStringLiteral("Email"), p.email.trimmed()},
        {QStringLiteral("Enrol"), p.enrol.trimmed()}, {QStringLiteral("EmpName"), p.empName.trimmed()},
        {QStringLiteral("kind"), kind}};
    Connection& c = d.connection();
    // When the transaction did not start, ok stays false and the reason is later taken from the
    // transaction instead of the connection.
    Transaction tx(c);
    bool ok = tx.isActive();
    qint64 id = p.id;
    if (ok && p.id > 0) {
        v.insert(QStringLiteral("ID"), p.id);
        ok = c.exec(QStringLiteral("Update t_client Set F_Name = :Name,F_Type = :Type,F_LinkMan = :LinkMan, F_Phone = "
                                   ":Phone,F_Address = :Address,F_Postcode = :Postcode, F_fax = :fax,F_handPhone = "
                                   ":handPhone,F_BegPrice = :BegPrice, F_Mem = :Mem,F_useFlag = :UseFlag,F_bank = "
                                   ":bank,F_account = :account, F_ratecode = :ratecode,F_homepage = :homepage,F_Email "
                                   "= :Email, F_enrol = :Enrol,F_empName = :EmpName Where F_ID = :ID"),
            v);
    } else if (ok) {
        // The new F_ID comes back from the insert; a value of 0 or less counts as a failed write.
        id = c.insertReturningId(
            QStringLiteral("Insert into t_client(F_Code,F_Name,F_Type,F_LinkMan,F_Phone, F_Address,F_Postcode,F_fax,"
                           "F_handPhone,F_BegPrice,F_Mem,F_useFlag, F_bank,F_account,F_ratecode,F_homepage,F_Email,"
                           "F_Enrol,F_empName,F_operFlag) Values(:Code,:Name,:Type,:LinkMan,:Phone,:Address,:Postcode,"
                           ":fax, :handPhone,:BegPrice,:Mem,:UseFlag,:bank,:account,:ratecode, :homepage,:Email,"
                           ":Enrol,:EmpName,:kind) "),
            v);
        ok = id > 0;
    }
    QString why = ok ? QString() : (tx.isActive() ? c.errorString() : tx.errorString());
    // The log entry is written inside the same transaction, so the commit only happens if it
    // succeeds; why is passed so the log call can supply its own failure reason.
    if (ok)
        ok = OperationLog::record(ctx, p.id > 0 ? QStringLiteral("partner-edit") : QStringLiteral("partner-new"), code,
            QStringLiteral("%1%2%3：%4")
                .arg(
                    p.id > 0 ? QStringLiteral("修改") : QStringLiteral("新增"), kindName(kind), code, p.name.trimmed()),
            {}, &why);
    if (ok && !tx.commit()) {
        ok = false;
        why = tx.errorString();
    }
    if (!ok) {
        ShowMess(FailureText::withReason(QStringLiteral("保存失败，请检测数据库连接！"), why), Messenger::Error);
        return false;
    }
    // The caller's record gets the stored id and the code actually used, which for an edit is the
    // stored code, not the one the window sent.
    p.id = id;
    p.code = code;
    return true;
}

ServiceResult PartnerService::remove(const ServiceContext& ctx, qint64 id)
{
    DataModule& d = ctx.data();
    QSqlQuery q(d.db());
    // Kind, code and name are read from the row itself, so the right checked and the log text do
    // not depend on what the window shows.
    if (!d.OpenQry(q, QStringLiteral("select COALESCE(F_operFlag,0), F_Code, F_Name from t_client where F_ID = :id"),
            {{QStringLiteral("id"), id}}))
        return ServiceResult::Failed;
    // A row that is already gone counts as done, with no right check and no log entry.
    if (!q.next())
        return ServiceResult::Done; // already gone
    // Any F_operFlag value other than Client is treated as Supplier.
    const int kind = q.value(0).toInt() == Client ? Client : Supplier;
    const QString code = q.value(1).toString();
    const QString name = q.value(2).toString();
    // The select's result is released before the delete runs.
    q.finish();
    bool failed = false;
    // failed is set when the right lookup itself could not be made, which is reported as Failed
    // rather than Forbidden.
    if (!Rights::requireAction(ctx, actionCode(kind), &failed))
        return failed ? ServiceResult::Failed : ServiceResult::Forbidden;
    // The delete and its entry together.
    Connection& c = d.connection();
    QString why;
    {
        // The transaction lives only in this block, so on any failure it is out of scope before
        // the message is shown.
        Transaction tx(c);
        bool ok = tx.isActive();
        if (!ok)
            why = tx.errorString();
        if (ok && !(ok = c.exec(QStringLiteral("delete from t_client where F_ID = :id"), {{QStringLiteral("id"), id}})))
            why = c.errorString();
        if (ok)
            ok = OperationLog::record(ctx, QStringLiteral("partner-delete"), code,
                QStringLiteral("删除%1%2：%3").arg(kindName(kind), code, name), {}, &why);
        if (ok && !(ok = tx.commit()))
            why = tx.errorString();
        if (ok)
            return ServiceResult::Done;
    }
    ShowMess(FailureText::withReason(DataModule::deleteFailText(), why), Messenger::Error);
    return ServiceResult::Failed;
}

QString PartnerService::deleteQuestion(int kind, const QString& name)
{
    return QStringLiteral("真的要删除当前") + kindName(kind) + QStringLiteral("名称为：“") + name
        + QStringLiteral("”的资料吗？");
}

QStringList PartnerService::leftValues(const ServiceContext& ctx, int kind, int listKind)
{
    QStringList out;
    // Types come from the code list that typeListKind names for the partner kind; the salesperson
    // list offers only employees in service. The fill's result is not checked, so the returned
    // list may be empty.
    if (listKind == PartnerLeftFilter::Type)
        ctx.data().FillList(QStringLiteral("select distinct F_name from t_code where (F_name <> '') and F_type = :kind "
                                           "order by F_name"),
            out, {{QStringLiteral("kind"), typeListKind(kind)}});
    else
        ctx.data().FillList(
            QStringLiteral("select distinct f_name from t_employee where (COALESCE(F_flag,0) = 0) group by "
                           "f_name order by f_name"),
            out);
    return out;
}

QString PartnerService::listSql(
    int kind, int item, const QString& text, bool includeDisabled, const PartnerLeftFilter& left, SqlParams& params)
{
    QString sql = QStringLiteral("select * from t_client where (COALESCE(F_operFlag,0) = :kind) ");
    params.insert(QStringLiteral("kind"), kind);
    static const char* const columns[] = {"f_code", "f_name", "f_linkman", "f_address", "F_mem"};
    // item picks one of the five columns; any other value, -1 included, adds no text condition
    // even when text is set. The code column matches from the start, the others anywhere in the
    // value.
    if (item >= 0 && item < 5) {
        const QString v = text.trimmed();
        sql += QStringLiteral("and COALESCE(%1,'') like :v").arg(QString::fromLatin1(columns[item]))
            + LikePattern::escapeClause();
        params.insert(QStringLiteral("v"), item == 0 ? LikePattern::prefix(v) : LikePattern::contains(v));
    }
    // Disabled partners are left out unless asked for.
    if (!includeDisabled)
        sql += QStringLiteral("and (COALESCE(F_Useflag,0) = 0) ");
    sql += partnerLeftClause(left, params);
    sql += QStringLiteral("order by f_code");
    return sql;
}

QString PartnerService::pickerSql(int kind, const QString& code, const QString& name, const QString& phone,
    const PartnerLeftFilter& left, SqlParams& params)
{
    // The picker always leaves disabled partners out.
    QString sql = QStringLiteral("select * from t_client where (COALESCE(f_useflag,0)= 0)and(COALESCE(F_operFlag,0) = "
                                 ":kind) ");
    params.insert(QStringLiteral("kind"), kind);
    const QPair<const char*, QString> boxes[] = {{"F_code", code}, {"F_name", name}, {"f_phone", phone}};
    // n counts every box, filled or not, so each box keeps its own parameter name: with only the
    // phone box filled, the pattern is bound as box3.
    int n = 0;
    for (const auto& b : boxes) {
        ++n;
        const QString v = b.second.trimmed();
        // Empty boxes add no condition, so with all three empty only the kind and left-pane
        // filters apply.
        if (v.isEmpty())
            continue;
        const QString param = QStringLiteral("box%1").arg(n);
        sql += QStringLiteral("and COALESCE(%1,'') Like :%2").arg(QString::fromLatin1(b.first), param)
            + LikePattern::escapeClause();
        params.insert(param, LikePattern::contains(v));
    }
    sql += partnerLeftClause(left, params);
    sql += QStringLiteral("order by F_code,F_type ");
    return sql;
}
