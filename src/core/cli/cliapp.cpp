/*
 * The command-line front end: run reads the global options before the command, resolves the
 * operator's password, answers money-words without any database, and checks the command name and
 * any report arguments before opening anything. It then installs a stderr messenger and its own
 * DataModule as the current instances, connects, logs the operator in, loads the session and the
 * program-wide options, and hands over to dispatch. Each cmd method splits its own arguments,
 * calls a core service through m_ctx, prints the result to m_out and returns Ok, Usage, Refused or
 * DbError. m_report is filled by parseReport before the connection and read by cmdReport. m_ctx is
 * cleared when run returns.
 */
#include "cliapp.h"

#include "app/apppaths.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/ownpassword.h"
#include "app/passwordinput.h"
#include "app/rights.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/sysoptionsservice.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/moneywords.h"
#include "documents/documentkinds.h"
#include "documents/documentrefs.h"
#include "documents/documentstore.h"
#include "documents/numbering.h"
#include "documents/stocklookup.h"
#include "reportoutput.h"
#include "reports/documentqueries.h"
#include "reports/reportregistry.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {
// Messages of the core go to stderr; questions are answered by --yes.
class CliMessenger : public Messenger
{
public:
    // Installs itself as the process-wide messenger and remembers the one before it. The
    // destructor puts that one back, so core messages go to stderr only while this object lives.
    // run creates it before the DataModule, so it is destroyed after the data module and still
    // catches whatever that reports while closing.
    CliMessenger(QTextStream& err, bool yes)
        : m_err(err)
        , m_yes(yes)
    {
        m_previous = Messenger::instance();
        Messenger::setInstance(this);
    }
    ~CliMessenger() override { Messenger::setInstance(m_previous); }
    // Every message is written to stderr. A Question is answered Yes only when --yes was given and
    // No otherwise, so a script without --yes declines every question the core asks. Any other
    // kind returns 0.
    int showMess(const QString& text, int kind) override
    {
        m_err << text << Qt::endl;
        if (kind == Messenger::Question)
            return m_yes ? Messenger::Yes : Messenger::No;
        return 0;
    }

private:
    QTextStream& m_err;
    bool m_yes;
    Messenger* m_previous = nullptr;
};

// Splits a command's arguments into positionals and --options (all of which take a value).
bool splitCliArgs(const QStringList& args, const QSet<QString>& valued, QStringList& positional,
    QHash<QString, QString>& options, QString* bad)
{
    // An option is accepted only if it is in valued and has an argument after it. That next
    // argument becomes its value even when it starts with "--", so ["G1", "--depot", "--x"] gives
    // the depot "--x". A repeated option keeps its last value. On a rejection the offending option
    // goes to *bad, which must not be null, and nothing is read after it.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.startsWith(QLatin1String("--"))) {
            if (!valued.contains(a) || i + 1 >= args.size()) {
                *bad = a;
                return false;
            }
            options.insert(a, args[++i]);
        } else {
            positional << a;
        }
    }
    return true;
}

// out is written even when the text is not a whole number (toInt then gives 0), so callers use it
// only when this returns true.
bool parseCliInt(const QString& text, int& out)
{
    bool ok = false;
    out = text.toInt(&ok);
    return ok;
}

// A service's answer as an exit status: what it refused (and has said why) is 2.
int cliStatus(ServiceResult r)
{
    // Forbidden and Refused fall through to the final return and become Refused. That return also
    // covers any value the switch does not name.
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

// yyyy-mm-dd and nothing else: a script's typo must not become another day.
QDate cliReportDate(const QString& text)
{
    // The pattern demands exactly four, two and two digits, so a one-digit month or a trailing
    // character is rejected instead of being read loosely. A well-shaped but impossible date, such
    // as month 13, still gives an invalid QDate, and the caller reports that.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!shape.match(text).hasMatch())
        return {};
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// The built reports' keys joined with ", ", for the texts that tell a script which keys exist.
QString cliReportKeys()
{
    QStringList keys;
    for (const ReportRegistry::Entry* e : ReportRegistry::built())
        keys << e->key;
    return keys.join(QStringLiteral(", "));
}

QString cliNotFoundText(const QString& code)
{
    return QStringLiteral("单据 ") + code + QStringLiteral(" 不存在");
}

// The price, total and cost fields are added only when prices is true. The book and counted
// amounts are added only when the line holds them, so a line without them has no such keys at all.
QJsonObject cliLineJson(const DocumentLine& l, bool prices)
{
    QJsonObject o {{QStringLiteral("goods"), l.goodCode}, {QStringLiteral("name"), l.goodName},
        {QStringLiteral("amount"), l.amount}, {QStringLiteral("memo"), l.mem}};
    if (prices) {
        o.insert(QStringLiteral("price"), l.price);
        o.insert(QStringLiteral("total"), l.totalPrice);
        o.insert(QStringLiteral("cost"), l.cbPrice);
    }
    if (l.curAmount)
        o.insert(QStringLiteral("book"), *l.curAmount);
    if (l.sjAmount)
        o.insert(QStringLiteral("counted"), *l.sjAmount);
    return o;
}
} // namespace

CliApp::CliApp(QTextStream& out, QTextStream& err)
    : m_out(out)
    , m_err(err)
{ }

QString CliApp::number(double v)
{
    // The comparison turns -0.0 into 0.0, so zero prints as "0" and never as "-0". With 15
    // significant digits, 'g' gives plain decimals such as "1234.5" for most values and switches
    // to an exponent only for very small or very large magnitudes.
    const QString g = QString::number(v == 0.0 ? 0.0 : v, 'g', 15);
    if (!g.contains(QLatin1Char('e')))
        return g;
    // Very small and very large numbers: the same 15 significant digits, written
    // out, since scripts read plain decimals.
    const QString e = QString::number(v, 'e', 14); // [-]d.ddddddddddddddde[+-]xx
    const bool negative = e.startsWith(QLatin1Char('-'));
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.mid(negative ? 1 : 0, ePos - (negative ? 1 : 0)).remove(QLatin1Char('.'));
    // Trailing zeros of the mantissa carry no value once the point is placed, but at least one
    // digit is kept so that zero stays "0".
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    // The exponent plus one is the count of digits before the point. For 1e20, point = 21 and
    // digits = "1", so the branch below pads it with twenty zeros.
    const int point = e.mid(ePos + 1).toInt() + 1; // digits before the decimal point
    QString out;
    if (point <= 0)
        out = QStringLiteral("0.") + QString(-point, QLatin1Char('0')) + digits;
    else if (point >= digits.size())
        out = digits + QString(point - digits.size(), QLatin1Char('0'));
    else
        out = digits.left(point) + QLatin1Char('.') + digits.mid(point);
    // The sign was left out of digits above and is put back in front of the finished text.
    return negative ? QLatin1Char('-') + out : out;
}

QString CliApp::usage()
{
    // Printed by every Usage failure that has no more specific message. Its list of commands and
    // options should stay in step with the known set in run and with dispatch.
    return QStringLiteral(
        "usage: kelmora-cli [--config FILE] [--operator CODE] [--password-file FILE | --password TEXT] COMMAND ...\n"
        "  (the operator's password: --password-file, else $KELMORA_PASSWORD; --password shows in process lists)\n"
        "  stock GOODS DEPOT [--leave-out CODE]           stock on hand\n"
        "  cost GOODS [--depot DEPOT] [--leave-out CODE]  cost price under the configured costing method\n"
        "  last-price GOODS KIND [--client NAME]          last price (mode 3 with --client, else mode 2)\n"
        "  next-code KIND                                 the code a new document gets now\n"
        "  post [FILE|-] [--yes]                          posts one document given as JSON; prints its code\n"
        "  show CODE                                      prints a document as JSON\n"
        "  audit CODE | unaudit CODE | delete CODE\n"
        "  options [--costing 0|1|2] [--negative-stock 0|1] [--last-price 1|2|3]   shows or sets them\n"
        "  money-words AMOUNT                             the amount in Chinese capital numerals\n"
        "  passwd [--new-password-file FILE]              changes the operator's own password (new one from\n"
        "                                                 the file, else $KELMORA_NEW_PASSWORD, else stdin)\n"
        "  report KEY [--from DATE] [--to DATE] [--depot D] [--goods CODE] [--name TEXT] [--type PATH]\n"
        "         [--spec TEXT] [--client NAME] [--employee NAME] [--oldcode CODE] [--out-depot D]\n"
        "         [--goods1 CODE] [--name1 TEXT] [--type1 PATH] [--group N] [--page N] [--kind N] [--all]\n"
        "         [--department NAME] [--audit all|audited|unaudited] [--format csv|json]\n"
        "                                                 the rows of a report window (KEY: its grid key)\n"
        "  clear [--kinds LIST] [--before DATE] --yes     deletes documents of the kinds (default: all thirteen)\n"
        "                                                 or master data (action 105)\n"
        "  zero-stock --yes                               deletes every document and opening stock (action 105)\n"
        "  shrink                                         compacts the database file (VACUUM; action 111)\n"
        "  carry-forward DATE --yes                       stock up to DATE becomes the opening stock; the\n"
        "                                                 documents up to DATE are deleted (action 108)\n"
        "  import goods|clients|suppliers FILE [--sheet NAME] [--depot NAME] [--map FIELD=COLUMN ...] [--dry-run]\n"
        "                                                 imports the rows of a workbook sheet (.xls, .xlsx)\n"
        "  check-balances                                 recomputes the stock balance from the documents and\n"
        "                                                 prints every difference (exit status 2 when any)\n"
        "  rebuild-balances                               rebuilds the stock balance (action 105)\n"
        "  backup [DIR] [--yes]                           backs the database up into DIR (default: the backup\n"
        "                                                 folder); prints the file written (action 104)\n"
        "  restore FILE --yes                             replaces the database with the backup FILE (action 104)\n"
        "  log [--from DATE] [--to DATE] [--operator CODE] [--kind KIND] [--code CODE] [--format csv|json]\n"
        "                                                 lists the operation log, newest first\n"
        "  log restore ID                                 saves the document deleted in log entry ID again;\n"
        "                                                 prints the code it was saved under (administrator)\n");
}

// The text is written only when non-empty, so a caller whose service has already reported passes
// an empty text. Returning the status lets every caller write return fail(...).
int CliApp::fail(int status, const QString& text)
{
    if (!text.isEmpty())
        m_err << text << Qt::endl;
    return status;
}

int CliApp::run(const QStringList& args, const QString& programDir, const QString& stdinText)
{
    // Wraps a fixed text in a reader that returns a copy of it, so both overloads share one path
    // and commands read standard input only through readStdin.
    return run(args, programDir, StdinReader([stdinText] { return stdinText; }));
}

QString CliApp::readStdin()
{
    // Gives an empty text when no reader has been set.
    return m_stdin ? m_stdin() : QString();
}

int CliApp::run(const QStringList& args, const QString& programDir, const StdinReader& readStdin)
{
    // Stored first because commands such as passwd read standard input later, through readStdin.
    m_stdin = readStdin;
    // The default configuration file comes from the paths resolved for the current environment and
    // the program's folder. --config replaces it.
    QString config = AppPaths::resolve(AppPaths::Environment::current({}, programDir)).configFile;
    QString oper = QStringLiteral("000");
    std::optional<QString> passwordOption, passwordFile;
    int i = 0;
    // Global options end at the first argument that does not start with "--", which is taken as
    // the command. --yes stands alone. Every other global option needs a value, and an unknown one
    // is a usage error.
    for (; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--yes")) {
            m_yes = true;
            continue;
        }
        if (!a.startsWith(QLatin1String("--")))
            break;
        if (i + 1 >= args.size())
            return fail(Usage, usage());
        if (a == QLatin1String("--config"))
            config = args[++i];
        else if (a == QLatin1String("--operator"))
            oper = args[++i];
        else if (a == QLatin1String("--password"))
            passwordOption = args[++i];
        else if (a == QLatin1String("--password-file"))
            passwordFile = args[++i];
        else
            return fail(Usage, usage());
    }
    // Global options with no command after them.
    if (i >= args.size())
        return fail(Usage, usage());
    QString password, passwordError;
    // A password that cannot be resolved from the given sources is a usage error with the
    // resolver's own message, checked before any database work.
    if (!PasswordInput::resolve(passwordOption, passwordFile, "KELMORA_PASSWORD", &password, &passwordError))
        return fail(Usage, passwordError);
    const QString command = args[i];
    QStringList rest = args.mid(i + 1);
    // A --yes anywhere after the command counts as well. It is removed so the commands' own
    // parsers never meet it as an unknown option.
    if (rest.removeAll(QStringLiteral("--yes")) > 0)
        m_yes = true;
    // Needs no database.
    if (command == QLatin1String("money-words")) {
        bool ok = false;
        const double amount = rest.size() == 1 ? rest.first().toDouble(&ok) : 0.0;
        if (!ok)
            return fail(Usage, usage());
        const QString words = MoneyMinToBig(amount);
        if (words.isEmpty())
            return fail(Refused, QStringLiteral("amount out of range: ") + rest.first());
        m_out << words << Qt::endl;
        return Ok;
    }
    // Must name every command that dispatch handles. dispatch sends any name it does not match to
    // cmdOptions, so this set is the only thing that keeps other words away from it.
    static const QSet<QString> known {QStringLiteral("stock"), QStringLiteral("cost"), QStringLiteral("last-price"),
        QStringLiteral("next-code"), QStringLiteral("post"), QStringLiteral("show"), QStringLiteral("audit"),
        QStringLiteral("unaudit"), QStringLiteral("delete"), QStringLiteral("options"), QStringLiteral("passwd"),
        QStringLiteral("report"), QStringLiteral("clear"), QStringLiteral("zero-stock"), QStringLiteral("shrink"),
        QStringLiteral("carry-forward"), QStringLiteral("import"), QStringLiteral("check-balances"),
        QStringLiteral("rebuild-balances"), QStringLiteral("backup"), QStringLiteral("restore"), QStringLiteral("log")};
    if (!known.contains(command))
        return fail(Usage, QStringLiteral("unknown command: ") + command + QLatin1Char('\n') + usage());
    // Bad report arguments are told before anything is opened.
    if (command == QLatin1String("report")) {
        QString error;
        if (!parseReport(rest, m_report, &error))
            return fail(Usage, error);
    }

    // A missing configuration file exits with the database status rather than a usage one.
    if (!QFileInfo::exists(config))
        return fail(DbError, QStringLiteral("configuration file not found: ") + config);
    CliMessenger messenger(m_err, m_yes);
    DataModule data;
    // The previous instance is put back by Restore on every return path. The local DataModule must
    // not stay registered after run ends, because it is destroyed then.
    DataModule* previous = DataModule::instance();
    DataModule::setInstance(&data);
    struct Restore
    {
        DataModule* dm;
        ~Restore() { DataModule::setInstance(dm); }
    } restore {previous};
    if (!data.connectFromConfig(config))
        return fail(DbError, QStringLiteral("cannot connect: ") + data.errorString());

    // The services act for this run's operator (an empty session until the
    // login has loaded it); the options are the program-wide ones, which the line
    // rules read as well. The context ends with the run, as the data module does.
    m_session = Session();
    // m_ctx points at the local data module and at m_session. The options are the shared
    // SysOptions::current(), so loadOptions below changes them for the whole process.
    m_ctx = ServiceContext {&data, &m_session, &SysOptions::current()};
    struct EndContext
    {
        ServiceContext& ctx;
        ~EndContext() { ctx = ServiceContext(); }
    } endContext {m_ctx};
    // Every result other than Ok gives the same wrong-password text and exits Refused.
    const LoginService::Result login = LoginService::check(m_ctx, oper, password);
    if (login != LoginService::Ok)
        return fail(Refused, LoginService::wrongPasswordText());
    // The session is loaded for the trimmed operator code.
    if (!LoginService::loadSession(m_ctx, oper.trimmed(), m_session))
        return fail(DbError, QStringLiteral("cannot load the operator's session"));
    QString err;
    // Options are loaded only after the login, through the context that now holds the session.
    if (!loadOptions(&err))
        return fail(DbError, err);
    // The login password is passed on for the commands that take it, such as passwd, where it
    // serves as the old password.
    return dispatch(command, rest, password);
}

// Fills m_ctx.opts(), which is SysOptions::current(), from the database and the data module's
// Config.ini. On a failure, *error (which must not be null) gets the data module's last database
// error.
bool CliApp::loadOptions(QString* error)
{
    if (!SysOptionsService::load(m_ctx, m_ctx.opts(), m_ctx.data().config())) {
        *error = m_ctx.data().lastDbError();
        return false;
    }
    return true;
}

// audit, unaudit and delete share cmdAudit, told apart by 0, 1 and 2. The final fallback reaches
// cmdOptions only for "options", because run refuses names outside its known set.
int CliApp::dispatch(const QString& command, const QStringList& rest, const QString& password)
{
    if (command == QLatin1String("stock"))
        return cmdStock(rest);
    if (command == QLatin1String("cost"))
        return cmdCost(rest);
    if (command == QLatin1String("last-price"))
        return cmdLastPrice(rest);
    if (command == QLatin1String("next-code"))
        return cmdNextCode(rest);
    if (command == QLatin1String("post"))
        return cmdPost(rest);
    if (command == QLatin1String("show"))
        return cmdShow(rest);
    if (command == QLatin1String("passwd"))
        return cmdPasswd(rest, password);
    if (command == QLatin1String("audit"))
        return cmdAudit(rest, 0);
    if (command == QLatin1String("unaudit"))
        return cmdAudit(rest, 1);
    if (command == QLatin1String("delete"))
        return cmdAudit(rest, 2);
    if (command == QLatin1String("report"))
        return cmdReport();
    if (command == QLatin1String("clear"))
        return cmdClear(rest, password);
    if (command == QLatin1String("zero-stock"))
        return cmdZeroStock(rest, password);
    if (command == QLatin1String("shrink"))
        return cmdShrink(rest, password);
    if (command == QLatin1String("carry-forward"))
        return cmdCarryForward(rest, password);
    if (command == QLatin1String("import"))
        return cmdImport(rest);
    if (command == QLatin1String("check-balances"))
        return cmdCheckBalances(rest);
    if (command == QLatin1String("rebuild-balances"))
        return cmdRebuildBalances(rest);
    if (command == QLatin1String("backup"))
        return cmdBackup(rest);
    if (command == QLatin1String("restore"))
        return cmdRestore(rest, password);
    if (command == QLatin1String("log"))
        return cmdLog(rest);
    return cmdOptions(rest);
}

// Takes the goods code first and the depot second, while StockLookup takes the depot first. An
// absent --leave-out is passed as an empty text. An empty err after the lookup means success.
int CliApp::cmdStock(const QStringList& a)
{
    QStringList pos;
    QHash<QString, QString> opt;
    QString bad;
    if (!splitCliArgs(a, {QStringLiteral("--leave-out")}, pos, opt, &bad) || pos.size() != 2)
        return fail(Usage, usage());
    QString err;
    // An unknown goods code is refused before the lookup, so a typo never prints a stock of 0.
    if (const int status = goodsKnown(pos[0]); status != Ok)
        return status;
    const double v = StockLookup::GetStockAmount(m_ctx, pos[1], pos[0], opt.value(QStringLiteral("--leave-out")), &err);
    if (!err.isEmpty())
        return fail(DbError, err);
    m_out << number(v) << Qt::endl;
    return Ok;
}

// Returns Ok, DbError or Refused, and has already printed the reason for the last two.
int CliApp::goodsKnown(const QString& code)
{
    // A typo must not read as a stock or price of 0.
    bool found = false;
    QString err;
    if (DocumentRefs::goodsExists(m_ctx, code, &found, &err) != ServiceResult::Done)
        return fail(DbError, err);
    return found ? Ok : fail(Refused, DocumentRefs::unknownGoodsText());
}

// One positional, the goods code. --depot and --leave-out are passed as empty texts when they are
// absent. A refused lookup is mapped through cliStatus with the service's text.
int CliApp::cmdCost(const QStringList& a)
{
    QStringList pos;
    QHash<QString, QString> opt;
    QString bad;
    if (!splitCliArgs(a, {QStringLiteral("--depot"), QStringLiteral("--leave-out")}, pos, opt, &bad) || pos.size() != 1)
        return fail(Usage, usage());
    QString err;
    double v = 0;
    const ServiceResult r = StockLookup::shownCostPrice(
        m_ctx, opt.value(QStringLiteral("--depot")), pos[0], opt.value(QStringLiteral("--leave-out")), &v, &err);
    if (r != ServiceResult::Done)
        return fail(cliStatus(r), err);
    // Asked after the price right, so an operator without it hears only that.
    if (const int status = goodsKnown(pos[0]); status != Ok)
        return status;
    m_out << number(v) << Qt::endl;
    return Ok;
}

// KIND must be a whole number. Mode 3 is chosen whenever --client is present, even with an empty
// value. Otherwise mode 2 is used with an empty client.
int CliApp::cmdLastPrice(const QStringList& a)
{
    QStringList pos;
    QHash<QString, QString> opt;
    QString bad;
    int kind = 0;
    if (!splitCliArgs(a, {QStringLiteral("--client")}, pos, opt, &bad) || pos.size() != 2 || !parseCliInt(pos[1], kind))
        return fail(Usage, usage());
    const bool byClient = opt.contains(QStringLiteral("--client"));
    QString err;
    double v = 0;
    const ServiceResult r = StockLookup::shownLastPrice(
        m_ctx, pos[0], opt.value(QStringLiteral("--client")), kind, byClient ? 3 : 2, &v, &err);
    if (r != ServiceResult::Done)
        return fail(cliStatus(r), err);
    m_out << number(v) << Qt::endl;
    return Ok;
}

// Needs exactly one whole number that DocumentKinds knows. An empty code from Numbering exits
// DbError, and fail prints nothing here because the text is empty.
int CliApp::cmdNextCode(const QStringList& a)
{
    int kind = 0;
    if (a.size() != 1 || !parseCliInt(a[0], kind))
        return fail(Usage, usage());
    const DocumentKind* k = DocumentKinds::find(kind);
    if (!k)
        return fail(Usage, QStringLiteral("unknown document kind: ") + a[0]);
    QString err;
    const QString code = Numbering::nextCodeFor(m_ctx, *k, &err);
    if (code.isEmpty())
        return fail(DbError, QString());
    m_out << code << Qt::endl;
    return Ok;
}

// The code is trimmed before the lookup. Any store result other than the three named exits Refused
// with no text of its own.
int CliApp::cmdShow(const QStringList& a)
{
    if (a.size() != 1)
        return fail(Usage, usage());
    const QString code = a[0].trimmed();
    DocumentStore store(m_ctx);
    Document doc;
    switch (store.load(code, doc)) {
    case DocumentStore::Done:
        break;
    case DocumentStore::NotFound:
        return fail(Refused, cliNotFoundText(code));
    case DocumentStore::Failed:
        return fail(DbError, store.errorString());
    default:
        return Refused;
    }
    // The same shape "post" reads, with what only a stored document has; prices
    // and amounts only for an operator who may see them.
    const bool prices = m_session.maySeePrices();
    // Dates go through Dates::formatDate. "date" is the document's makeDate and "entryDate" is its
    // date field.
    QJsonObject o {{QStringLiteral("code"), doc.code}, {QStringLiteral("kind"), doc.kind},
        {QStringLiteral("date"), Dates::formatDate(doc.makeDate)}, {QStringLiteral("depot"), doc.depot},
        {QStringLiteral("client"), doc.client}, {QStringLiteral("handler"), doc.empName},
        {QStringLiteral("oldCode"), doc.oldCode}, {QStringLiteral("memo"), doc.mem},
        {QStringLiteral("maker"), doc.maker}, {QStringLiteral("auditer"), doc.auditer},
        {QStringLiteral("audited"), doc.checked}, {QStringLiteral("entryDate"), Dates::formatDate(doc.date)},
        {QStringLiteral("amount"), doc.amount}};
    if (prices)
        o.insert(QStringLiteral("total"), doc.totalPrice);
    QJsonArray lines;
    for (const DocumentLine& l : doc.lines)
        lines.append(cliLineJson(l, prices));
    o.insert(QStringLiteral("lines"), lines);
    // The product line is written only when the document has one.
    if (doc.product)
        o.insert(QStringLiteral("product"), cliLineJson(*doc.product, prices));
    // Compact JSON, so the whole document is one line of output.
    m_out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << Qt::endl;
    return Ok;
}

// which 0 audits and 1 unaudits, both recording the session's operator name. Any other value
// removes the document.
int CliApp::cmdAudit(const QStringList& a, int which)
{
    if (a.size() != 1)
        return fail(Usage, usage());
    const QString code = a[0].trimmed();
    DocumentStore store(m_ctx);
    DocumentStore::Result r = DocumentStore::Done;
    if (which == 0)
        r = store.audit(code, m_session.operName);
    else if (which == 1)
        r = store.unaudit(code, m_session.operName);
    else
        r = store.remove(code);
    // Any other result exits Refused with no text here.
    switch (r) {
    case DocumentStore::Done:
        return Ok;
    case DocumentStore::Failed:
        return fail(DbError, store.errorString());
    case DocumentStore::NotFound:
        return fail(Refused, cliNotFoundText(code));
    default:
        return Refused;
    }
}

// Takes no positionals. Without options it only prints the current values. With any option, all
// three are saved together.
int CliApp::cmdOptions(const QStringList& a)
{
    QStringList pos;
    QHash<QString, QString> opt;
    QString bad;
    if (!splitCliArgs(a,
            {QStringLiteral("--costing"), QStringLiteral("--negative-stock"), QStringLiteral("--last-price")}, pos, opt,
            &bad)
        || !pos.isEmpty())
        return fail(Usage, usage());
    SysOptions& o = m_ctx.opts();
    if (!opt.isEmpty()) {
        // Starting from the current values means only the options given change. For example,
        // --costing 2 alone keeps the negative-stock and last-price settings as they were.
        int costing = o.costingMode, negative = o.negativeStock ? 1 : 0, last = o.lastPriceMode();
        // Ranges: --costing 0 to 2, --negative-stock 0 or 1, --last-price 1 to 3. Any value
        // outside them, or one that is not a number, is a usage error before anything is written.
        if ((opt.contains(QStringLiteral("--costing"))
                && (!parseCliInt(opt.value(QStringLiteral("--costing")), costing) || costing < 0 || costing > 2))
            || (opt.contains(QStringLiteral("--negative-stock"))
                && (!parseCliInt(opt.value(QStringLiteral("--negative-stock")), negative) || negative < 0
                    || negative > 1))
            || (opt.contains(QStringLiteral("--last-price"))
                && (!parseCliInt(opt.value(QStringLiteral("--last-price")), last) || last < 1 || last > 3)))
            return fail(Usage, usage());
        // On success the service takes the new values into o, so the lines printed below show what
        // was saved.
        const ServiceResult r = SysOptionsService::saveStockOptions(m_ctx, costing, negative == 1, last, o);
        if (r != ServiceResult::Done)
            return cliStatus(r); // the service has said why
    }
    // One key=value line per option, printed both after a change and for a plain query.
    m_out << "costing=" << o.costingMode << Qt::endl;
    m_out << "negative-stock=" << (o.negativeStock ? 1 : 0) << Qt::endl;
    m_out << "last-price=" << o.lastPriceMode() << Qt::endl;
    return Ok;
}

// The new password is read from the file option first, then from $KELMORA_NEW_PASSWORD, then from
// the first line of standard input with a trailing carriage return removed. For example,
// "abc\r\nrest" gives "abc". oldPassword is the one this run logged in with.
int CliApp::cmdPasswd(const QStringList& a, const QString& oldPassword)
{
    static const QString newFileOption = QStringLiteral("--new-password-file");
    // Checked before splitCliArgs so that these forms get this specific message, not the general
    // usage text.
    for (const QString& arg : a)
        if (arg == QLatin1String("--new-password") || arg.startsWith(QLatin1String("--new-password=")))
            return fail(Usage,
                QStringLiteral("the new password is not taken from the command line (every user of the machine can "
                               "read it there): use --new-password-file FILE, $KELMORA_NEW_PASSWORD or standard "
                               "input"));
    QStringList pos;
    QHash<QString, QString> opt;
    QString bad;
    if (!splitCliArgs(a, {newFileOption}, pos, opt, &bad) || !pos.isEmpty())
        return fail(Usage, usage());
    QString newPassword, err;
    if (opt.contains(newFileOption)) {
        if (!PasswordInput::readFile(opt.value(newFileOption), &newPassword, &err))
            return fail(Usage, err);
    } else if (qEnvironmentVariableIsSet("KELMORA_NEW_PASSWORD")) {
        newPassword = qEnvironmentVariable("KELMORA_NEW_PASSWORD");
    } else {
        // The first line, as a password file gives it.
        const QString in = readStdin();
        newPassword = in.section(QLatin1Char('\n'), 0, 0);
        if (newPassword.endsWith(QLatin1Char('\r')))
            newPassword.chop(1);
    }
    // Passwords count trimmed: a blank one would leave the operator without any.
    if (newPassword.trimmed().isEmpty())
        return fail(Usage,
            QStringLiteral("no new password given: use --new-password-file FILE, $KELMORA_NEW_PASSWORD or standard "
                           "input"));
    // A refusal exits through cliStatus with no text here.
    const ServiceResult r = OwnPassword::change(m_ctx, oldPassword, newPassword);
    if (r != ServiceResult::Done)
        return cliStatus(r);
    m_out << OwnPassword::doneText() << Qt::endl;
    return Ok;
}

// out is reset first, so nothing from an earlier call survives. Text and number options are
// written into ReportFilter through member pointers. --all takes no value, and every other option
// takes the next argument as its value. A repeated option keeps its last value. Exactly one
// positional, a registered report key, is required.
bool CliApp::parseReport(const QStringList& a, ReportRequest& out, QString* error)
{
    out = ReportRequest();
    // The text boxes of the report windows' filter panel.
    static const QHash<QString, QString ReportFilter::*> texts {{QStringLiteral("--depot"), &ReportFilter::depot},
        {QStringLiteral("--goods"), &ReportFilter::goodCode}, {QStringLiteral("--name"), &ReportFilter::goodName},
        {QStringLiteral("--type"), &ReportFilter::category}, {QStringLiteral("--spec"), &ReportFilter::spec},
        {QStringLiteral("--client"), &ReportFilter::client}, {QStringLiteral("--employee"), &ReportFilter::employee},
        {QStringLiteral("--oldcode"), &ReportFilter::oldCode}, {QStringLiteral("--out-depot"), &ReportFilter::outDepot},
        {QStringLiteral("--goods1"), &ReportFilter::goodCode1}, {QStringLiteral("--name1"), &ReportFilter::goodName1},
        {QStringLiteral("--type1"), &ReportFilter::category1}};
    // Options that write whole numbers into the filter. Each accepts only a value from 0 up.
    static const QHash<QString, int ReportFilter::*> choices {{QStringLiteral("--group"), &ReportFilter::group},
        {QStringLiteral("--page"), &ReportFilter::page}, {QStringLiteral("--kind"), &ReportFilter::kind}};
    static const QSet<QString> others {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--format"),
        QStringLiteral("--department"), QStringLiteral("--audit")};
    // The document queries: the partner box and the department list both fill the
    // client, so each is checked against the kind item that shows it.
    bool partnerGiven = false, departmentGiven = false, auditGiven = false;
    QStringList positional;
    for (int i = 0; i < a.size(); ++i) {
        const QString& option = a[i];
        if (!option.startsWith(QLatin1String("--"))) {
            positional << option;
            continue;
        }
        // The one report option without a value.
        if (option == QLatin1String("--all")) {
            out.filter.all = true;
            continue;
        }
        if (!texts.contains(option) && !choices.contains(option) && !others.contains(option)) {
            *error = QStringLiteral("unknown option: ") + option;
            return false;
        }
        if (i + 1 >= a.size()) {
            *error = QStringLiteral("missing value for ") + option;
            return false;
        }
        const QString& value = a[++i];
        // Recorded separately from the value, because the same client field is also filled by
        // --department.
        if (option == QLatin1String("--client"))
            partnerGiven = true;
        if (texts.contains(option)) {
            out.filter.*texts.value(option) = value;
        } else if (option == QLatin1String("--department")) {
            out.filter.client = value;
            departmentGiven = true;
        } else if (option == QLatin1String("--audit")) {
            static const QStringList states {
                QStringLiteral("all"), QStringLiteral("audited"), QStringLiteral("unaudited")};
            if (!states.contains(value)) {
                *error = QStringLiteral("--audit takes all, audited or unaudited: ") + value;
                return false;
            }
            // all, audited and unaudited become 0, 1 and 2 in filter.group. --group writes the
            // same field, so whichever of the two comes later wins.
            out.filter.group = int(states.indexOf(value));
            auditGiven = true;
        } else if (option == QLatin1String("--from") || option == QLatin1String("--to")) {
            const QDate d = cliReportDate(value);
            if (!d.isValid()) {
                *error = QStringLiteral("not a date (yyyy-mm-dd) for %1: %2").arg(option, value);
                return false;
            }
            (option == QLatin1String("--from") ? out.filter.from : out.filter.to) = d;
        } else if (choices.contains(option)) {
            int n = 0;
            if (!parseCliInt(value, n) || n < 0) {
                *error = QStringLiteral("%1 takes a whole number from 0: %2").arg(option, value);
                return false;
            }
            out.filter.*choices.value(option) = n;
        } else if (value == QLatin1String("csv") || value == QLatin1String("json")) {
            out.json = value == QLatin1String("json");
        } else {
            *error = QStringLiteral("unknown format: %1 (csv or json)").arg(value);
            return false;
        }
    }
    // Zero positionals list the known keys. Two or more are shown back as given.
    if (positional.size() != 1) {
        *error = positional.isEmpty() ? QStringLiteral("no report key given (one of: %1)").arg(cliReportKeys())
                                      : QStringLiteral("one report key only: ") + positional.join(QLatin1Char(' '));
        return false;
    }
    out.key = positional.first();
    if (!ReportRegistry::find(out.key)) {
        *error = QStringLiteral("unknown report: %1 (known: %2)").arg(out.key, cliReportKeys());
        return false;
    }
    // Both options write filter.client, so giving both would let one silently replace the other.
    if (partnerGiven && departmentGiven) {
        *error = QStringLiteral("--client and --department share one box: give one of them");
        return false;
    }
    // Null for reports that are not document queries. For those, --audit is rejected, and the
    // kind-item checks below are skipped.
    const DocumentQueries::Window* w = DocumentQueries::findKey(out.key);
    if (auditGiven && !w) {
        *error = QStringLiteral("--audit is for the document queries only");
        return false;
    }
    if (w) {
        QStringList items;
        // Builds the text "0 caption, 1 caption, ..." used by both error messages below, so a
        // script can see which --kind numbers exist.
        for (int k = 0; k < w->items.size(); ++k)
            items << QStringLiteral("%1 %2").arg(k).arg(w->items.at(k).caption);
        // The item is chosen from the filter. A null item means the given --kind matches none of
        // the window's items.
        const DocumentQueries::KindItem* item = DocumentQueries::kindItem(*w, out.filter);
        if (!item) {
            *error = QStringLiteral("--kind of %1 is one of: %2").arg(w->key, items.join(QStringLiteral(", ")));
            return false;
        }
        // A box the kind item does not show would be ignored: say so rather than list too much.
        const bool wantsPartner = partnerGiven && !out.filter.client.trimmed().isEmpty();
        const bool wantsDepartment = departmentGiven && !out.filter.client.trimmed().isEmpty();
        if ((wantsPartner && item->counterpart != DocumentQueries::Counterpart::Partner)
            || (wantsDepartment && item->counterpart != DocumentQueries::Counterpart::Department)) {
            *error = QStringLiteral("%1 needs a --kind whose item shows it (%2: %3)")
                         .arg(wantsPartner ? QStringLiteral("--client") : QStringLiteral("--department"), w->key,
                             items.join(QStringLiteral(", ")));
            return false;
        }
    }
    return true;
}

int CliApp::cmdReport()
{
    // Looked up again from the key that parseReport has already checked.
    const ReportRegistry::Entry* entry = ReportRegistry::find(m_report.key);
    if (!entry)
        return fail(Usage, QStringLiteral("unknown report: ") + m_report.key);
    // Only an operator whose role opens the window gets its rows.
    bool failed = false;
    // A database failure during the rights check exits DbError with no text here. A refusal is
    // first logged through Rights and then printed.
    const QString refusal = Rights::actionRefusal(m_ctx, entry->action, &failed);
    if (failed)
        return DbError; // the data module has said why
    if (!refusal.isEmpty()) {
        Rights::logRefusal(m_ctx, refusal);
        return fail(Refused, refusal);
    }
    // The builders apply the price right and the depot restriction of this session.
    ReportResult result;
    QString err;
    // The builder receives the session and the options, and applies the price right and the depot
    // restriction itself. A failure without a text of its own gets a fixed one.
    if (!ReportRegistry::run(
            entry->key, m_ctx.data().connection(), m_session, m_ctx.opts(), m_report.filter, result, &err))
        return fail(DbError, err.isEmpty() ? QStringLiteral("the report could not be built") : err);
    // A window without a grid shows boxes: one name=value line each.
    if (entry->display == ReportEntry::Display::Boxes)
        m_out << ReportOutput::boxes(result);
    else
        m_out << (m_report.json ? ReportOutput::json(result) : ReportOutput::csv(result));
    // Flushed so the whole report is written out before run returns and the data module closes.
    m_out.flush();
    return Ok;
}
