/*
 * Turns a Document and its lines into JSON and back, so that a log entry can hold a document's
 * full state and a deleted one can be rebuilt from it. toJson builds the header and adds every
 * stored line field to the lineJson shape. toText always includes prices. fromText checks the
 * header, reads each line through dsLine and builds the result in a local Document, which is
 * copied out only when everything has been read. Null and empty texts, unset optional numbers and
 * invalid dates are written as JSON null and read back to the same state.
 */
#include "documentsnapshot.h"

#include "app/text.h"
#include "data/dates.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// An unset optional writes no key, which the readers treat the same as null.
void dsOptional(QJsonObject& o, const char* key, const std::optional<double>& v)
{
    if (v)
        o.insert(u8(key), *v);
}

// A text as stored: NULL and '' are told apart, so a restored line keys the
// stock balance and the reports exactly as the deleted one did.
QJsonValue dsText(const QString& s)
{
    return s.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

// Anything that is not a string, such as null, a missing key or a number, gives a null text. A
// string never gives a null text, so JSON null and "" come back as different values.
QString dsReadText(const QJsonValue& v)
{
    if (!v.isString())
        return QString();
    QString s = v.toString();
    // Forces an empty stored string to a non-null empty text, which keeps it apart from the null
    // text returned for JSON null.
    if (s.isNull())
        s = QLatin1String("");
    return s;
}

// A missing key counts as success and leaves out unchanged, so a snapshot written without prices
// keeps the line's defaults. A key that is present but not a number fails.
bool dsNumber(const QJsonObject& o, const char* key, double& out)
{
    const QJsonValue v = o.value(u8(key));
    if (v.isUndefined())
        return true;
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

// A missing key and JSON null both mean unset. Any other value that is not a number fails.
bool dsOptionalNumber(const QJsonObject& o, const char* key, std::optional<double>& out)
{
    const QJsonValue v = o.value(u8(key));
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

// A missing, null or empty value gives a null date; otherwise the text must parse to a valid date.
bool dsDate(const QJsonObject& o, const char* key, QDate& out)
{
    const QJsonValue v = o.value(u8(key));
    if (v.isUndefined() || v.isNull() || v.toString().isEmpty()) {
        out = QDate();
        return true;
    }
    if (!v.isString())
        return false;
    out = Dates::parseDate(v.toString());
    return out.isValid();
}

bool dsLine(const QJsonObject& o, DocumentLine& l)
{
    // goods, name and memo are read with plain toString, so a missing key gives an empty text.
    // Only goods is checked to be a string, below.
    l.goodCode = o.value(u8("goods")).toString();
    l.goodName = o.value(u8("name")).toString();
    l.tmCode = dsReadText(o.value(u8("barcode")));
    l.type = dsReadText(o.value(u8("type")));
    l.spec = dsReadText(o.value(u8("spec")));
    l.unit = dsReadText(o.value(u8("unit")));
    l.address = dsReadText(o.value(u8("origin")));
    l.mem = o.value(u8("memo")).toString();
    l.flag = o.value(u8("flag")).toInt();
    if (!o.value(u8("goods")).isString() || !dsNumber(o, "amount", l.amount) || !dsNumber(o, "price", l.price)
        || !dsNumber(o, "total", l.totalPrice) || !dsNumber(o, "cost", l.cbPrice)
        || !dsOptionalNumber(o, "rate", l.rate) || !dsOptionalNumber(o, "book", l.curAmount)
        || !dsOptionalNumber(o, "counted", l.sjAmount))
        return false;
    // A missing or short array is accepted: at() past the end gives undefined, which leaves zf
    // null, keeps the line's sz value and gives a null rq date.
    const QJsonArray zf = o.value(u8("zf")).toArray();
    const QJsonArray sz = o.value(u8("sz")).toArray();
    const QJsonArray rq = o.value(u8("rq")).toArray();
    for (int i = 0; i < 5; ++i)
        l.zf[i] = dsReadText(zf.at(i));
    // An sz slot must be a number, null or absent. An rq slot that is not empty must parse to a
    // valid date.
    for (int i = 0; i < 3; ++i) {
        const QJsonValue s = sz.at(i);
        if (s.isDouble())
            l.sz[i] = s.toDouble();
        else if (!s.isNull() && !s.isUndefined())
            return false;
        const QString d = rq.at(i).toString();
        l.rq[i] = d.isEmpty() ? QDate() : Dates::parseDate(d);
        if (!d.isEmpty() && !l.rq[i].isValid())
            return false;
    }
    return true;
}
} // namespace

// The shape a line is shown in. Without prices, price, total and cost are left out, and book and
// counted appear only when they are set.
QJsonObject DocumentSnapshot::lineJson(const DocumentLine& l, bool prices)
{
    QJsonObject o {{u8("goods"), l.goodCode}, {u8("name"), l.goodName}, {u8("amount"), l.amount}, {u8("memo"), l.mem}};
    if (prices) {
        o.insert(u8("price"), l.price);
        o.insert(u8("total"), l.totalPrice);
        o.insert(u8("cost"), l.cbPrice);
    }
    dsOptional(o, "book", l.curAmount);
    dsOptional(o, "counted", l.sjAmount);
    return o;
}

// The dates are written with Dates::formatDate, so dsDate must be able to parse that format back.
// total is written only with prices.
QJsonObject DocumentSnapshot::toJson(const Document& doc, bool prices)
{
    QJsonObject o {{u8("code"), doc.code}, {u8("kind"), doc.kind}, {u8("date"), Dates::formatDate(doc.makeDate)},
        {u8("depot"), doc.depot}, {u8("client"), doc.client}, {u8("handler"), doc.empName},
        {u8("oldCode"), doc.oldCode}, {u8("memo"), doc.mem}, {u8("maker"), doc.maker}, {u8("auditer"), doc.auditer},
        {u8("audited"), doc.checked}, {u8("entryDate"), Dates::formatDate(doc.date)}, {u8("amount"), doc.amount}};
    if (prices)
        o.insert(u8("total"), doc.totalPrice);
    // Every stored field of a line, beyond what "show" prints, so it comes back as it was.
    auto full = [prices](const DocumentLine& l) {
        QJsonObject j = lineJson(l, prices);
        j.insert(u8("barcode"), dsText(l.tmCode));
        j.insert(u8("type"), dsText(l.type));
        j.insert(u8("spec"), dsText(l.spec));
        j.insert(u8("unit"), dsText(l.unit));
        j.insert(u8("origin"), dsText(l.address));
        j.insert(u8("flag"), l.flag);
        // rate follows the price right, like the other price fields.
        if (prices)
            dsOptional(j, "rate", l.rate);
        QJsonArray zf, sz, rq;
        for (const QString& z : l.zf)
            zf.append(dsText(z));
        for (const std::optional<double>& s : l.sz)
            sz.append(s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null));
        for (const QDate& d : l.rq)
            rq.append(d.isValid() ? QJsonValue(Dates::formatDate(d)) : QJsonValue(QJsonValue::Null));
        j.insert(u8("zf"), zf);
        j.insert(u8("sz"), sz);
        j.insert(u8("rq"), rq);
        return j;
    };
    QJsonArray lines;
    for (const DocumentLine& l : doc.lines)
        lines.append(full(l));
    o.insert(u8("lines"), lines);
    if (doc.product)
        o.insert(u8("product"), full(*doc.product));
    return o;
}

// Always includes prices, so the stored state is complete whatever the current operator may see.
QString DocumentSnapshot::toText(const Document& doc)
{
    return QString::fromUtf8(QJsonDocument(toJson(doc, true)).toJson(QJsonDocument::Compact));
}

bool DocumentSnapshot::fromText(const QString& text, Document& out, QString* error)
{
    auto bad = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A parse error and a top level that is not an object are reported with the same text as every
    // other failure below.
    QJsonParseError pe;
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError || !json.isObject())
        return bad(QStringLiteral("记录的单据内容已损坏，无法读取！"));
    const QJsonObject o = json.object();
    Document doc;
    doc.code = o.value(u8("code")).toString();
    doc.kind = o.value(u8("kind")).toInt();
    doc.depot = o.value(u8("depot")).toString();
    doc.client = o.value(u8("client")).toString();
    doc.empName = o.value(u8("handler")).toString();
    doc.oldCode = o.value(u8("oldCode")).toString();
    doc.mem = o.value(u8("memo")).toString();
    doc.maker = o.value(u8("maker")).toString();
    doc.auditer = o.value(u8("auditer")).toString();
    doc.checked = o.value(u8("audited")).toBool();
    // The header must have a non-empty code and a numeric kind, dates that are valid or absent,
    // and a lines array. The text fields fall back to empty.
    if (doc.code.isEmpty() || !o.value(u8("kind")).isDouble() || !dsDate(o, "date", doc.makeDate)
        || !dsDate(o, "entryDate", doc.date) || !dsNumber(o, "amount", doc.amount)
        || !dsNumber(o, "total", doc.totalPrice) || !o.value(u8("lines")).isArray())
        return bad(QStringLiteral("记录的单据内容已损坏，无法读取！"));
    for (const QJsonValue& v : o.value(u8("lines")).toArray()) {
        DocumentLine l;
        if (!v.isObject() || !dsLine(v.toObject(), l))
            return bad(QStringLiteral("记录的单据内容已损坏，无法读取！"));
        // Each line takes the header's code.
        l.code = doc.code;
        doc.lines << l;
    }
    // The product line is read only when its key is present; a key that is present but holds no
    // readable object fails the whole read.
    if (o.contains(u8("product"))) {
        DocumentLine p;
        if (!o.value(u8("product")).isObject() || !dsLine(o.value(u8("product")).toObject(), p))
            return bad(QStringLiteral("记录的单据内容已损坏，无法读取！"));
        p.code = doc.code;
        doc.product = p;
    }
    out = doc;
    return true;
}
