#include "documentsnapshot.h"

#include "data/dates.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
QString dsKey(const char* key)
{
    return QString::fromLatin1(key);
}

void dsOptional(QJsonObject& o, const char* key, const std::optional<double>& v)
{
    if (v)
        o.insert(dsKey(key), *v);
}

bool dsNumber(const QJsonObject& o, const char* key, double& out)
{
    const QJsonValue v = o.value(dsKey(key));
    if (v.isUndefined())
        return true;
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

bool dsOptionalNumber(const QJsonObject& o, const char* key, std::optional<double>& out)
{
    const QJsonValue v = o.value(dsKey(key));
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

bool dsDate(const QJsonObject& o, const char* key, QDate& out)
{
    const QJsonValue v = o.value(dsKey(key));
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
    l.goodCode = o.value(dsKey("goods")).toString();
    l.goodName = o.value(dsKey("name")).toString();
    l.tmCode = o.value(dsKey("barcode")).toString();
    l.type = o.value(dsKey("type")).toString();
    l.spec = o.value(dsKey("spec")).toString();
    l.unit = o.value(dsKey("unit")).toString();
    l.address = o.value(dsKey("origin")).toString();
    l.mem = o.value(dsKey("memo")).toString();
    l.flag = o.value(dsKey("flag")).toInt();
    if (!o.value(dsKey("goods")).isString() || !dsNumber(o, "amount", l.amount) || !dsNumber(o, "price", l.price)
        || !dsNumber(o, "total", l.totalPrice) || !dsNumber(o, "cost", l.cbPrice)
        || !dsOptionalNumber(o, "rate", l.rate) || !dsOptionalNumber(o, "book", l.curAmount)
        || !dsOptionalNumber(o, "counted", l.sjAmount))
        return false;
    const QJsonArray zf = o.value(dsKey("zf")).toArray();
    const QJsonArray sz = o.value(dsKey("sz")).toArray();
    const QJsonArray rq = o.value(dsKey("rq")).toArray();
    for (int i = 0; i < 5; ++i)
        l.zf[i] = zf.at(i).toString();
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

QJsonObject DocumentSnapshot::lineJson(const DocumentLine& l, bool prices)
{
    QJsonObject o {
        {dsKey("goods"), l.goodCode}, {dsKey("name"), l.goodName}, {dsKey("amount"), l.amount}, {dsKey("memo"), l.mem}};
    if (prices) {
        o.insert(dsKey("price"), l.price);
        o.insert(dsKey("total"), l.totalPrice);
        o.insert(dsKey("cost"), l.cbPrice);
    }
    dsOptional(o, "book", l.curAmount);
    dsOptional(o, "counted", l.sjAmount);
    return o;
}

QJsonObject DocumentSnapshot::toJson(const Document& doc, bool prices)
{
    QJsonObject o {{dsKey("code"), doc.code}, {dsKey("kind"), doc.kind},
        {dsKey("date"), Dates::formatDate(doc.makeDate)}, {dsKey("depot"), doc.depot}, {dsKey("client"), doc.client},
        {dsKey("handler"), doc.empName}, {dsKey("oldCode"), doc.oldCode}, {dsKey("memo"), doc.mem},
        {dsKey("maker"), doc.maker}, {dsKey("auditer"), doc.auditer}, {dsKey("audited"), doc.checked},
        {dsKey("entryDate"), Dates::formatDate(doc.date)}, {dsKey("amount"), doc.amount}};
    if (prices)
        o.insert(dsKey("total"), doc.totalPrice);
    // Every stored field of a line, beyond what "show" prints, so it comes back as it was.
    auto full = [prices](const DocumentLine& l) {
        QJsonObject j = lineJson(l, prices);
        j.insert(dsKey("barcode"), l.tmCode);
        j.insert(dsKey("type"), l.type);
        j.insert(dsKey("spec"), l.spec);
        j.insert(dsKey("unit"), l.unit);
        j.insert(dsKey("origin"), l.address);
        j.insert(dsKey("flag"), l.flag);
        if (prices)
            dsOptional(j, "rate", l.rate);
        QJsonArray zf, sz, rq;
        for (const QString& z : l.zf)
            zf.append(z);
        for (const std::optional<double>& s : l.sz)
            sz.append(s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null));
        for (const QDate& d : l.rq)
            rq.append(d.isValid() ? QJsonValue(Dates::formatDate(d)) : QJsonValue(QJsonValue::Null));
        j.insert(dsKey("zf"), zf);
        j.insert(dsKey("sz"), sz);
        j.insert(dsKey("rq"), rq);
        return j;
    };
    QJsonArray lines;
    for (const DocumentLine& l : doc.lines)
        lines.append(full(l));
    o.insert(dsKey("lines"), lines);
    if (doc.product)
        o.insert(dsKey("product"), full(*doc.product));
    return o;
}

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
    QJsonParseError pe;
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError || !json.isObject())
        return bad(QStringLiteral("记录的单据内容已损坏，无法读取！"));
    const QJsonObject o = json.object();
    Document doc;
    doc.code = o.value(dsKey("code")).toString();
    doc.kind = o.value(dsKey("kind")).toInt();
    doc.depot = o.value(dsKey("depot")).toString();
    doc.client = o.value(dsKey("client")).toString();
    doc.empName = o.value(dsKey("handler")).toString();
    doc.oldCode = o.value(dsKey("oldCode")).toString();
    doc.mem = o.value(dsKey("memo")).toString();
    doc.maker = o.value(dsKey("maker")).toString();
    doc.auditer = o.value(dsKey("auditer")).toString();
    doc.checked = o.value(dsKey("audited")).toBool();
    if (doc.code.isEmpty() || !o.value(dsKey("kind")).isDouble() || !dsDate(o, "date", doc.makeDate)
        || !dsDate(o, "entryDate", doc.date) || !dsNumber(o, "amount", doc.amount)
        || !dsNumber(o, "total", doc.totalPrice) || !o.value(dsKey("lines")).isArray())
        return bad(QStringLiteral("记录的单据内容已损坏，无法读取！"));
    for (const QJsonValue& v : o.value(dsKey("lines")).toArray()) {
        DocumentLine l;
        if (!v.isObject() || !dsLine(v.toObject(), l))
            return bad(QStringLiteral("记录的单据内容已损坏，无法读取！"));
        l.code = doc.code;
        doc.lines << l;
    }
    if (o.contains(dsKey("product"))) {
        DocumentLine p;
        if (!o.value(dsKey("product")).isObject() || !dsLine(o.value(dsKey("product")).toObject(), p))
            return bad(QStringLiteral("记录的单据内容已损坏，无法读取！"));
        p.code = doc.code;
        doc.product = p;
    }
    out = doc;
    return true;
}
