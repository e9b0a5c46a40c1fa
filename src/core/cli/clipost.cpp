/*
 * Implements the "post" command: one document arrives as JSON from a file or standard input and is
 * saved through DocumentStore, and its code is printed. postObject turns the text into a JSON
 * object. PostReader then types every field into a PostedDocument and stops at the first refusal,
 * which it records with the field's path. Only then does cmdPost touch the database. It loads the
 * stored document when a code is given, asks the store whether this operator may save, checks the
 * header and its names, and picks the code. It then fills each line through LineEditing, adds the
 * product for assembly kinds, and saves.
 */
#include "cliapp.h"

#include "app/clock.h"
#include "documents/documentkinds.h"
#include "documents/documentrefs.h"
#include "documents/documentstore.h"
#include "documents/lineediting.h"
#include "documents/numbering.h"
#include "documents/stocklookup.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <optional>

// "post" reads its JSON strictly: a value of the wrong type is refused with the
// field's path rather than read as 0, empty or today, which would post a
// document nobody meant.
namespace {
// Optionals tell an absent number from a given 0, so cmdPost can apply its own defaults (amount 0,
// product amount 1, looked-up product price) only when nothing was given.
struct PostedLine
{
    QString goods, memo;
    std::optional<double> amount, price, counted;
};

struct PostedDocument
{
    int kind = 0;
    QDate date; // invalid: not given
    QString code; // given: the stored, unaudited document this one replaces
    QString depot, client, handler, oldCode, memo;
    QList<PostedLine> lines;
    // Set only for an assembly kind whose JSON has a "product" key; any other kind ignores that
    // key.
    std::optional<PostedLine> product;
};

// What a wrong value was, for the message; text is quoted and escaped as JSON,
// and cut short.
QString postShown(const QJsonValue& v)
{
    // Undefined (an absent key) falls out of the switch and is shown as "nothing".
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return CliApp::number(v.toDouble());
    case QJsonValue::String: {
        QString s = v.toString();
        // Cut before quoting, so the ellipsis lands inside the quotes.
        if (s.size() > 40)
            s = s.left(40) + QStringLiteral("…");
        // Wrapping the text in a one-element array lets QJsonDocument do the escaping; mid(1, size
        // - 2) drops the brackets. For example, a"b compacts to ["a\"b"] and leaves "a\"b" with
        // its quotes.
        const QByteArray quoted = QJsonDocument(QJsonArray {s}).toJson(QJsonDocument::Compact);
        return QStringLiteral("text ") + QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
    }
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

QString postQuoted(const QString& name)
{
    // Relies on postShown's five-character "text " prefix for a string value.
    return postShown(QJsonValue(name)).mid(5); // without "text "
}

QString postKindList()
{
    QStringList kinds;
    // Every known kind number, joined for the messages that ask for a kind.
    for (const DocumentKind& k : DocumentKinds::all())
        kinds << QString::number(k.kind);
    return kinds.join(QStringLiteral(", "));
}

class PostReader
{
public:
    // Holds the first refusal only: each method returns false right after setting it, so the &&
    // and || chains below stop at that field.
    QString error;

    // A field that is absent keeps the caller's default; one that is present
    // must be of the field's type.
    bool text(const QJsonObject& o, const QString& path, const QString& key, QString& out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return refuse(path + key, QStringLiteral("not a text"), v);
        out = v.toString();
        return true;
    }
    bool number(const QJsonObject& o, const QString& path, const QString& key, std::optional<double>& out)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return true;
        if (!v.isDouble())
            return refuse(path + key, QStringLiteral("not a number"), v);
        if (!std::isfinite(v.toDouble()))
            return refuse(path + key, QStringLiteral("not a finite number"), v);
        out = v.toDouble();
        return true;
    }
    bool object(const QJsonValue& v, const QString& path, QJsonObject& out)
    {
        if (!v.isObject())
            return refuse(path, QStringLiteral("not an object"), v);
        out = v.toObject();
        return true;
    }
    // Fields are read in order goods, memo, amount, price, counted, each reported under the given
    // path. A text price in the third line gives: lines[2].price: not a number: text "x".
    bool line(const QJsonValue& v, const QString& path, PostedLine& out)
    {
        QJsonObject o;
        if (!object(v, path, o))
            return false;
        const QString prefix = path + QLatin1Char('.');
        return text(o, prefix, QStringLiteral("goods"), out.goods) && text(o, prefix, QStringLiteral("memo"), out.memo)
            && number(o, prefix, QStringLiteral("amount"), out.amount)
            && number(o, prefix, QStringLiteral("price"), out.price)
            && number(o, prefix, QStringLiteral("counted"), out.counted);
    }

    bool document(const QJsonObject& o, PostedDocument& doc)
    {
        const QJsonValue kind = o.value(QStringLiteral("kind"));
        if (kind.isUndefined()) {
            error = QStringLiteral("kind: missing (the document kind, one of %1)").arg(postKindList());
            return false;
        }
        const double k = kind.toDouble();
        // The kind must be a whole number within ±1000 before the int cast. So 3.5 or 1e12 is
        // refused rather than truncated, while 2.0 is taken as kind 2. k is only used once
        // isDouble has passed, because the || stops first.
        if (!kind.isDouble() || k != std::trunc(k) || std::abs(k) > 1000 || !DocumentKinds::find(int(k)))
            return refuse(QStringLiteral("kind"),
                QStringLiteral("not a document kind (a number, one of %1)").arg(postKindList()), kind);
        doc.kind = int(k);

        const QJsonValue date = o.value(QStringLiteral("date"));
        if (!date.isUndefined()) {
            static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
            // A string of the right shape can still name an impossible day, such as month 13.
            // QDate::fromString leaves that invalid, so the check below refuses it as well.
            if (date.isString() && shape.match(date.toString()).hasMatch())
                doc.date = QDate::fromString(date.toString(), QStringLiteral("yyyy-MM-dd"));
            // A value that is not a string never sets doc.date, so it is refused here too.
            if (!doc.date.isValid())
                return refuse(QStringLiteral("date"), QStringLiteral("not a date (yyyy-mm-dd)"), date);
        }
        if (!text(o, QString(), QStringLiteral("code"), doc.code))
            return false;
        if (!text(o, QString(), QStringLiteral("depot"), doc.depot)
            || !text(o, QString(), QStringLiteral("client"), doc.client)
            || !text(o, QString(), QStringLiteral("handler"), doc.handler)
            || !text(o, QString(), QStringLiteral("oldCode"), doc.oldCode)
            || !text(o, QString(), QStringLiteral("memo"), doc.memo))
            return false;

        const QJsonValue lines = o.value(QStringLiteral("lines"));
        // An absent "lines" gives an empty array below, so a document with no lines is read
        // without error.
        if (!lines.isUndefined() && !lines.isArray())
            return refuse(QStringLiteral("lines"), QStringLiteral("not an array"), lines);
        const QJsonArray array = lines.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString path = QStringLiteral("lines[%1]").arg(i);
            PostedLine l;
            if (!line(array.at(i), path, l))
                return false;
            // A goods code of only spaces counts as missing.
            if (l.goods.trimmed().isEmpty()) {
                error = path + QStringLiteral(".goods: missing (the goods code)");
                return false;
            }
            // For kind 11, which the message calls stocktaking, every line must give "counted".
            // cmdPost later dereferences counted without a check, relying on this.
            if (doc.kind == 11 && !l.counted) {
                error = path + QStringLiteral(".counted: missing (a stocktaking line gives the quantity counted)");
                return false;
            }
            doc.lines << l;
        }

        // find cannot return null here, because the kind was checked against DocumentKinds above.
        if (DocumentKinds::find(doc.kind)->isAssembly()) {
            const QJsonValue product = o.value(QStringLiteral("product"));
            if (!product.isUndefined()) {
                PostedLine p;
                if (!line(product, QStringLiteral("product"), p))
                    return false;
                doc.product = p;
            }
        }
        return true;
    }

private:
    bool refuse(const QString& path, const QString& what, const QJsonValue& v)
    {
        // Messages take the form path: what: value, for example "date: not a date (yyyy-mm-dd):
        // 5".
        error = QStringLiteral("%1: %2: %3").arg(path, what, postShown(v));
        return false;
    }
};

// Finite numbers can still multiply to infinity; none may reach the store.
bool postLineFinite(const DocumentLine& l)
{
    // The optional quantities count as 0 when absent, so only a present non-finite value refuses
    // the line.
    for (const double v :
        {l.amount, l.price, l.totalPrice, l.cbPrice, l.sjAmount.value_or(0.0), l.curAmount.value_or(0.0)})
        if (!std::isfinite(v))
            return false;
    return true;
}

// Gives the phrase that goes before the quoted name; Nothing means the kind has no such field at
// all.
QString postListName(DocumentRefs::List list)
{
    switch (list) {
    case DocumentRefs::List::Depots:
        return QStringLiteral("no depot");
    case DocumentRefs::List::Suppliers:
        return QStringLiteral("no supplier in use named");
    case DocumentRefs::List::Clients:
        return QStringLiteral("no client in use named");
    case DocumentRefs::List::Departments:
        return QStringLiteral("no department");
    case DocumentRefs::List::Employees:
        return QStringLiteral("no employee in use named");
    case DocumentRefs::List::Nothing:
        break;
    }
    return QStringLiteral("this kind has no such field, given");
}

QString postUnknownText(const DocumentRefs::Unknown& u)
{
    static const char* const keys[] = {"depot", "client", "handler"};
    // keys is indexed by u.field in the order depot, client, handler. The result reads, for
    // example: client: no client in use named "X".
    return QStringLiteral("%1: %2 %3").arg(QLatin1String(keys[int(u.field)]), postListName(u.list), postQuoted(u.name));
}

// The document text: a JSON object, or a message that says what it is instead.
bool postObject(const QString& text, QJsonObject& out, QString* error)
{
    // Empty or blank input is named before parsing and gets no parser offset.
    if (text.trimmed().isEmpty()) {
        *error = QStringLiteral("not a JSON document: the input is empty");
        return false;
    }
    QJsonParseError perr;
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8(), &perr);
    if (json.isObject()) {
        out = json.object();
        return true;
    }
    if (json.isArray()) {
        *error = QStringLiteral("not a document: the JSON is an array; post takes one document, a JSON object {...}");
        return false;
    }
    // A lone number or text is no JSON document to Qt's reader: say what it is.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text.toUtf8() + ']');
    if (wrapped.isArray() && wrapped.array().size() == 1) {
        *error = QStringLiteral("not a document: the JSON is %1; post takes one document, a JSON object {...}")
                     .arg(postShown(wrapped.array().at(0)));
        return false;
    }
    *error = QStringLiteral("not a JSON document: %1 at offset %2").arg(perr.errorString()).arg(perr.offset);
    return false;
}
} // namespace

int CliApp::cmdPost(const QStringList& a)
{
    // At most one argument: a file path; "-" or no argument reads standard input.
    if (a.size() > 1)
        return fail(Usage, usage());
    QString text;
    if (!a.isEmpty() && a[0] != QLatin1String("-")) {
        QFile f(a[0]);
        if (!f.open(QIODevice::ReadOnly))
            return fail(Usage, QStringLiteral("cannot read ") + a[0]);
        text = QString::fromUtf8(f.readAll());
    } else {
        text = readStdin();
    }
    QJsonObject o;
    QString err;
    if (!postObject(text, o, &err))
        return fail(Usage, err);
    // Every value is read and typed before anything is looked up or written.
    PostReader reader;
    PostedDocument posted;
    if (!reader.document(o, posted))
        return fail(Usage, reader.error);
    // Cannot be null: document() refused any kind that find does not know.
    const DocumentKind* k = DocumentKinds::find(posted.kind);

    Document doc;
    DocumentStore store(m_ctx);
    // A code names the stored document the post replaces: an edit, with its
    // header fields and every line given anew, decided as the entry window's save.
    Document stored;
    // A blank code posts a new document; any other code edits the stored one.
    const bool editing = !posted.code.trimmed().isEmpty();
    if (editing) {
        switch (store.load(posted.code, stored)) {
        case DocumentStore::Done:
            break;
        case DocumentStore::NotFound:
            return fail(Refused, QStringLiteral("单据 ") + posted.code.trimmed() + QStringLiteral(" 不存在"));
        case DocumentStore::Failed:
            return fail(DbError, store.errorString());
        // Any other load result returns Refused without a message from here.
        default:
            return Refused;
        }
        // The replacement must keep the stored kind; the message names both kinds.
        if (stored.kind != posted.kind)
            return fail(Usage,
                QStringLiteral("kind: %1 is a document of kind %2, given").arg(stored.code).arg(stored.kind)
                    + QLatin1Char(' ') + QString::number(posted.kind));
        // An audited document cannot be replaced.
        if (stored.checked)
            return fail(Refused, DocumentStore::auditedText());
        // Keeping the stored id is what makes save replace the stored document rather than add
        // one.
        doc.id = stored.id;
    }
    doc.kind = posted.kind;
    doc.depot = posted.depot;
    doc.client = posted.client;
    doc.empName = posted.handler;
    doc.oldCode = posted.oldCode;
    doc.mem = posted.memo;
    doc.maker = m_session.operName;
    // The JSON "date" sets makeDate, falling back to today. doc.date keeps the stored value when
    // editing and is today for a new document.
    doc.makeDate = posted.date.isValid() ? posted.date : Clock::today();
    doc.date = editing ? stored.date : Clock::today();
    // On an edit the stored maker overrides the operator name set above.
    if (editing)
        doc.maker = stored.maker;
    // The store decides what this operator may post; asked before the lines are
    // filled, so a refused operator is told that and nothing else.
    switch (store.checkSave(doc)) {
    case DocumentStore::Done:
        break;
    case DocumentStore::Failed:
        return fail(DbError, store.errorString());
    default:
        return Refused;
    }
    // A header refused here returns Refused without a message from this command.
    if (!DocumentStore::validateHeader(doc))
        return Refused;
    // The names must be ones the entry window would offer.
    DocumentRefs::Unknown unknown;
    // Only a Refused result has an unknown name to report; every other non-Done result is treated
    // as a database error.
    switch (DocumentRefs::checkHeader(m_ctx, doc, &unknown, &err)) {
    case ServiceResult::Done:
        break;
    case ServiceResult::Refused:
        return fail(Usage, postUnknownText(unknown));
    default:
        return fail(DbError, err);
    }
    // A new code is taken only after every header check has passed. An empty code returns DbError
    // without printing err.
    doc.code = editing ? stored.code : Numbering::nextCodeFor(m_ctx, *k, &err);
    if (doc.code.isEmpty())
        return DbError;

    for (qsizetype i = 0; i < posted.lines.size(); ++i) {
        const PostedLine& pl = posted.lines.at(i);
        DocumentLine line;
        // An empty err is treated as a refusal and a filled one as a database error, the same
        // split used for the product below.
        if (!LineEditing::fillByCode(m_ctx, doc, line, pl.goods, &err))
            return err.isEmpty() ? Refused : fail(DbError, err);
        // A given price is set before amountChanged or countChanged runs, so those calls see the
        // given price instead of the filled one.
        if (pl.price)
            line.price = *pl.price;
        line.mem = pl.memo;
        if (doc.kind == 11) {
            // counted is present: document() refused kind 11 lines without it.
            line.sjAmount = *pl.counted;
            if (!LineEditing::countChanged(m_ctx, doc, line, &err))
                return fail(DbError, err);
        } else {
            // A line with no amount posts a quantity of 0.
            line.amount = pl.amount.value_or(0.0);
            if (!LineEditing::amountChanged(m_ctx, doc, line, &err))
                return fail(DbError, err);
        }
        // Checked after the change handlers have derived the line's other figures. Finite inputs
        // can still overflow, for example 1e200 times 1e200.
        if (!postLineFinite(line))
            return fail(Usage, QStringLiteral("lines[%1]: the amount times the price is too large").arg(i));
        doc.lines.append(line);
    }
    if (doc.isAssemblyKind()) {
        DocumentLine p;
        // With no product given, an empty DocumentLine is still stored as the product.
        const PostedLine pp = posted.product.value_or(PostedLine());
        if (!pp.goods.isEmpty()) {
            if (!LineEditing::fillByCode(m_ctx, doc, p, pp.goods, &err))
                return err.isEmpty() ? Refused : fail(DbError, err);
            // The product amount defaults to 1. Without a given price, the cost price of the goods
            // in the trimmed depot is looked up.
            p.amount = pp.amount.value_or(1.0);
            p.price = pp.price ? *pp.price
                               : StockLookup::GetCostPrice(m_ctx, doc.depot.trimmed(), pp.goods, doc.code, &err);
            if (!err.isEmpty())
                return fail(DbError, err);
            // For example, amount 2 at price 3.5 gives a total of 7, and cbPrice takes the same 7.
            p.totalPrice = p.amount * p.price;
            p.cbPrice = p.totalPrice;
            if (!postLineFinite(p))
                return fail(Usage, QStringLiteral("product: the amount times the price is too large"));
        }
        doc.product = p;
    }

    DocumentStore::SaveOptions so;
    so.operName = m_session.operName;
    switch (store.save(doc, so)) {
    case DocumentStore::Done:
        // On success only the document's code is printed, one line, for a script to read.
        m_out << doc.code << Qt::endl;
        return Ok;
    case DocumentStore::Failed:
        return fail(DbError, store.errorString());
    default:
        return Refused;
    }
}
