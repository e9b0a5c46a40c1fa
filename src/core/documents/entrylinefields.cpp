/*
 * Maps DepotD column names onto the fields of a DocumentLine, so a grid can read and write a line
 * by name, and builds the designed column sets of the line grids and the goods picker. Every
 * accessor first resolves the name through entryFieldOf, so value, setValue, isNumeric, isDate and
 * isGoodsDescriptive agree on which names exist. The numbered text, number and date slots resolve
 * to one kind plus an index. fields() fixes the order in which values() flattens a line and
 * lineFromValues() rebuilds it, so the two match only while both go through that list. Designed
 * columns become grid columns through gridColumns, and layoutOver lays a stored layout over them.
 */
#include "entrylinefields.h"

#include "data/dates.h"
#include "data/numbertext.h"

namespace {
// One value per field a line holds; ZF, SZ and RQ each stand for a numbered family and need the
// index entryFieldOf hands back.
enum class EntryLineField {
    Unknown,
    Code,
    GoodCode,
    GoodName,
    TMcode,
    Type,
    Spec,
    Unit,
    Address,
    Mem,
    Amount,
    Price,
    TotalPrice,
    CBprice,
    Rate,
    CurAmount,
    SJamount,
    ZF,
    SZ,
    RQ,
    Id,
    Flag,
};

// Resolves a column name to its field; for the numbered families *index receives the zero-based
// slot, and for every other result *index is left as the caller set it.
EntryLineField entryFieldOf(const QString& field, int* index)
{
    // Trimming and lower-casing here is what lets callers pass "F_Amount", "f_amount " or
    // "F_AMOUNT" alike.
    const QString f = field.trimmed().toLower();
    static const QHash<QString, EntryLineField> names {
        {QStringLiteral("f_code"), EntryLineField::Code},
        {QStringLiteral("f_goodcode"), EntryLineField::GoodCode},
        {QStringLiteral("f_goodname"), EntryLineField::GoodName},
        {QStringLiteral("f_tmcode"), EntryLineField::TMcode},
        {QStringLiteral("f_type"), EntryLineField::Type},
        {QStringLiteral("f_spec"), EntryLineField::Spec},
        {QStringLiteral("f_unit"), EntryLineField::Unit},
        {QStringLiteral("f_address"), EntryLineField::Address},
        {QStringLiteral("f_mem"), EntryLineField::Mem},
        {QStringLiteral("f_amount"), EntryLineField::Amount},
        {QStringLiteral("f_price"), EntryLineField::Price},
        {QStringLiteral("f_totalprice"), EntryLineField::TotalPrice},
        {QStringLiteral("f_cbprice"), EntryLineField::CBprice},
        {QStringLiteral("f_rate"), EntryLineField::Rate},
        {QStringLiteral("f_curamount"), EntryLineField::CurAmount},
        {QStringLiteral("f_sjamount"), EntryLineField::SJamount},
        {QStringLiteral("f_id"), EntryLineField::Id},
        {QStringLiteral("f_flag"), EntryLineField::Flag},
    };
    const auto it = names.constFind(f);
    if (it != names.constEnd())
        return *it;
    // Only five-character names reach the numbered families, so "f_zf10" or "f_sz" stay Unknown
    // instead of being cut to a slot.
    if (f.size() == 5
        && (f.startsWith(QLatin1String("f_zf")) || f.startsWith(QLatin1String("f_sz"))
            || f.startsWith(QLatin1String("f_rq")))) {
        // digitValue is -1 for a non-digit, which the range test below rejects.
        const int n = f.at(4).digitValue();
        const bool zf = f.startsWith(QLatin1String("f_zf"));
        // Text slots run 1 to 5, number and date slots 1 to 3: "F_ZF3" gives ZF with index 2,
        // "F_SZ4" falls through to Unknown.
        if (n >= 1 && n <= (zf ? 5 : 3)) {
            *index = n - 1;
            return zf ? EntryLineField::ZF
                      : (f.startsWith(QLatin1String("f_sz")) ? EntryLineField::SZ : EntryLineField::RQ);
        }
    }
    return EntryLineField::Unknown;
}

// An unset optional reads as a null QVariant, so the grid shows an empty cell rather than 0.
QVariant entryOptionalValue(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// Typed text is read strictly ("1,000" is 1000; "abc" and "1,00" are refused);
// a value that is already a number is taken as it is.
bool entryNumberOf(const QVariant& v, double& out, bool* empty)
{
    *empty = false;
    // A null value counts as a typed empty cell: accepted, with *empty set so optional fields can
    // be cleared.
    if (v.isNull()) {
        *empty = true;
        out = 0;
        return true;
    }
    // Only text goes through NumberText::parse; a QVariant already holding a number skips that
    // parsing.
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        switch (NumberText::parse(v.toString(), &d)) {
        case NumberText::Parse::Number:
            out = d;
            return true;
        case NumberText::Parse::Empty:
            *empty = true;
            out = 0;
            return true;
        case NumberText::Parse::Invalid:
            return false;
        }
        // Reached only if parse returns a value outside the three handled cases.
        return false;
    }
    // On failure out is left untouched, so the caller's line keeps its old value.
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        out = d;
    return ok;
}

// The field name is Latin-1, the caption UTF-8, since the captions are Chinese literals.
EntryLineColumn entryCol(const char* field, const char* caption, int width, bool editable = true, int align = 0)
{
    EntryLineColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    c.editable = editable;
    c.alignment = align;
    return c;
}

// Appends the hidden user columns: five text (F_ZF1..5), three number (F_SZ1..3, right-aligned)
// and three date (F_RQ1..3). The field name is built from the index, so it always matches what
// entryFieldOf accepts.
void entryAppendUserColumns(QList<EntryLineColumn>& cols, bool editable)
{
    const char* zf[] = {"字符项一", "字符项二", "字符项三", "字符项四", "字符项五"};
    const char* sz[] = {"数字项一", "数字项二", "数字项三"};
    const char* rq[] = {"日期项一", "日期项二", "日期项三"};
    for (int i = 0; i < 5; ++i) {
        EntryLineColumn c = entryCol("", zf[i], 80, editable);
        c.field = QStringLiteral("F_ZF%1").arg(i + 1);
        c.visible = false;
        cols << c;
    }
    for (int i = 0; i < 3; ++i) {
        EntryLineColumn c = entryCol("", sz[i], 70, editable, 2);
        c.field = QStringLiteral("F_SZ%1").arg(i + 1);
        c.visible = false;
        cols << c;
    }
    for (int i = 0; i < 3; ++i) {
        EntryLineColumn c = entryCol("", rq[i], 80, editable);
        c.field = QStringLiteral("F_RQ%1").arg(i + 1);
        c.visible = false;
        cols << c;
    }
}
} // namespace

namespace EntryLineFields {
// Returns a null QVariant for an unknown name, an unset optional number or an invalid date.
QVariant value(const DocumentLine& l, const QString& field)
{
    int i = 0;
    switch (entryFieldOf(field, &i)) {
    case EntryLineField::Code:
        return l.code;
    case EntryLineField::GoodCode:
        return l.goodCode;
    case EntryLineField::GoodName:
        return l.goodName;
    case EntryLineField::TMcode:
        return l.tmCode;
    case EntryLineField::Type:
        return l.type;
    case EntryLineField::Spec:
        return l.spec;
    case EntryLineField::Unit:
        return l.unit;
    case EntryLineField::Address:
        return l.address;
    case EntryLineField::Mem:
        return l.mem;
    case EntryLineField::Amount:
        return l.amount;
    case EntryLineField::Price:
        return l.price;
    case EntryLineField::TotalPrice:
        return l.totalPrice;
    case EntryLineField::CBprice:
        return l.cbPrice;
    case EntryLineField::Rate:
        return entryOptionalValue(l.rate);
    case EntryLineField::CurAmount:
        return entryOptionalValue(l.curAmount);
    case EntryLineField::SJamount:
        return entryOptionalValue(l.sjAmount);
    case EntryLineField::ZF:
        return l.zf[i];
    case EntryLineField::SZ:
        return entryOptionalValue(l.sz[i]);
    case EntryLineField::RQ:
        return l.rq[i].isValid() ? QVariant(l.rq[i]) : QVariant();
    case EntryLineField::Id:
        return l.id;
    case EntryLineField::Flag:
        return l.flag;
    case EntryLineField::Unknown:
        break;
    }
    return {};
}

// Code, Id and Flag are refused with false, like unknown names, so a grid edit cannot change them;
// lineFromValues sets them itself.
bool setValue(DocumentLine& l, const QString& field, const QVariant& v)
{
    int i = 0;
    const EntryLineField f = entryFieldOf(field, &i);
    double n = 0;
    bool empty = false;
    switch (f) {
    case EntryLineField::GoodCode:
        l.goodCode = v.toString();
        return true;
    case EntryLineField::GoodName:
        l.goodName = v.toString();
        return true;
    case EntryLineField::TMcode:
        l.tmCode = v.toString();
        return true;
    case EntryLineField::Type:
        l.type = v.toString();
        return true;
    case EntryLineField::Spec:
        l.spec = v.toString();
        return true;
    case EntryLineField::Unit:
        l.unit = v.toString();
        return true;
    case EntryLineField::Address:
        l.address = v.toString();
        return true;
    case EntryLineField::Mem:
        l.mem = v.toString();
        return true;
    case EntryLineField::ZF:
        l.zf[i] = v.toString();
        return true;
    // All numeric fields share one parse; if it fails the function returns false before any
    // assignment, so the line is unchanged.
    case EntryLineField::Amount:
    case EntryLineField::Price:
    case EntryLineField::TotalPrice:
    case EntryLineField::CBprice:
    case EntryLineField::Rate:
    case EntryLineField::CurAmount:
    case EntryLineField::SJamount:
    case EntryLineField::SZ:
        if (!entryNumberOf(v, n, &empty))
            return false;
        switch (f) {
        // Plain numbers take 0 for an empty cell (entryNumberOf sets n to 0), while the optional
        // ones below become nullopt.
        case EntryLineField::Amount:
            l.amount = n;
            break;
        case EntryLineField::Price:
            l.price = n;
            break;
        case EntryLineField::TotalPrice:
            l.totalPrice = n;
            break;
        case EntryLineField::CBprice:
            l.cbPrice = n;
            break;
        case EntryLineField::Rate:
            l.rate = empty ? std::nullopt : std::optional<double>(n);
            break;
        case EntryLineField::CurAmount:
            l.curAmount = empty ? std::nullopt : std::optional<double>(n);
            break;
        case EntryLineField::SJamount:
            l.sjAmount = empty ? std::nullopt : std::optional<double>(n);
            break;
        case EntryLineField::SZ:
            l.sz[i] = empty ? std::nullopt : std::optional<double>(n);
            break;
        default:
            break;
        }
        return true;
    case EntryLineField::RQ: {
        // A null or blank value clears the date slot to an invalid QDate, which value() reads back
        // as null.
        if (v.isNull() || v.toString().trimmed().isEmpty()) {
            l.rq[i] = QDate();
            return true;
        }
        // A QDate is taken as is; anything else is read as trimmed text by Dates::parseDate, and
        // an unparsable text leaves the slot unchanged and returns false.
        const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : Dates::parseDate(v.toString().trimmed());
        if (!d.isValid())
            return false;
        l.rq[i] = d;
        return true;
    }
    case EntryLineField::Code:
    case EntryLineField::Id:
    case EntryLineField::Flag:
    case EntryLineField::Unknown:
        break;
    }
    return false;
}

bool isNumeric(const QString& field)
{
    int i = 0;
    switch (entryFieldOf(field, &i)) {
    case EntryLineField::Amount:
    case EntryLineField::Price:
    case EntryLineField::TotalPrice:
    case EntryLineField::CBprice:
    case EntryLineField::Rate:
    case EntryLineField::CurAmount:
    case EntryLineField::SJamount:
    case EntryLineField::SZ:
        return true;
    default:
        return false;
    }
}

bool isDate(const QString& field)
{
    int i = 0;
    return entryFieldOf(field, &i) == EntryLineField::RQ;
}

bool isGoodsDescriptive(const QString& field)
{
    int i = 0;
    switch (entryFieldOf(field, &i)) {
    case EntryLineField::GoodName:
    case EntryLineField::Type:
    case EntryLineField::Spec:
    case EntryLineField::Address:
    case EntryLineField::Unit:
        return true;
    default:
        return false;
    }
}

// Kind 11 gets its own set with current and actual stock columns before the quantity; any other
// kind gets the common set, where the unit comes before the barcode. Both end with the editable
// user columns, hidden.
QList<EntryLineColumn> defaultColumns(int kind)
{
    QList<EntryLineColumn> c;
    if (kind == 11) {
        EntryLineColumn code = entryCol("F_GoodCode", "货品编号", 80);
        // footerType 1 shows footerValue as fixed text; the numeric columns with footerType 2 show
        // their sum.
        code.footerType = 1;
        code.footerValue = QStringLiteral("合  计");
        c << code << entryCol("F_GoodName", "货品名称", 140, false) << entryCol("F_Type", "类型", 100, false)
          << entryCol("F_Spec", "规格", 80, false) << entryCol("F_Address", "产地", 80, false)
          << entryCol("F_TMcode", "条码", 100) << entryCol("F_Unit", "单位", 50, false);
        EntryLineColumn cur = entryCol("F_curAmount", "当前库存量", 80, true, 2);
        cur.footerType = 2;
        EntryLineColumn sj = entryCol("F_SJamount", "实际库存量", 80, true, 2);
        sj.footerType = 2;
        EntryLineColumn amount = entryCol("F_Amount", "数量", 70, true, 2);
        amount.displayFormat = QStringLiteral("0.####");
        amount.footerType = 2;
        amount.footerFormat = QStringLiteral(",0.##;-,0.##");
        EntryLineColumn price = entryCol("F_Price", "单价", 70, true, 2);
        price.footerFormat = QStringLiteral("￥,0.00##;-￥,0.00##");
        EntryLineColumn total = entryCol("F_TotalPrice", "金额", 80, true, 2);
        total.footerType = 2;
        total.footerFormat = QStringLiteral("￥,0.00;-￥,0.00");
        EntryLineColumn cost = entryCol("F_CBprice", "成本", 80, true, 2);
        cost.footerType = 2;
        c << cur << sj << amount << price << total << cost << entryCol("F_Mem", "备注", 140);
        entryAppendUserColumns(c, true);
        return c;
    }
    EntryLineColumn code = entryCol("F_GoodCode", "编号", 80);
    code.footerType = 1;
    code.footerValue = QStringLiteral("合  计");
    EntryLineColumn amount = entryCol("F_Amount", "数量", 70, true, 2);
    amount.footerType = 2;
    EntryLineColumn total = entryCol("F_TotalPrice", "金额", 80, true, 2);
    total.footerType = 2;
    EntryLineColumn cost = entryCol("F_CBprice", "成本", 80, true, 2);
    cost.footerType = 2;
    c << code << entryCol("F_GoodName", "名称", 140, false) << entryCol("F_Type", "类型", 100, false)
      << entryCol("F_Spec", "规格", 80, false) << entryCol("F_Address", "产地", 80, false)
      << entryCol("F_Unit", "单位", 50, false) << entryCol("F_TMcode", "条码", 100) << amount
      << entryCol("F_Price", "单价", 70, true, 2) << total << cost << entryCol("F_Mem", "备注", 140);
    entryAppendUserColumns(c, true);
    return c;
}

// The footer format is copied into displayFormat, so the grid formats cells and footer alike;
// EntryLineColumn::displayFormat is not carried over.
QList<GridColumnDef> gridColumns(const QList<EntryLineColumn>& columns)
{
    QList<GridColumnDef> out;
    for (const EntryLineColumn& e : columns) {
        GridColumnDef c;
        c.fieldName = e.field;
        c.caption = e.caption;
        c.width = e.width;
        c.visible = e.visible;
        c.readOnly = !e.editable;
        c.displayFormat = e.footerFormat;
        c.footerType = e.footerType;
        c.footerValue = e.footerValue;
        // 0 maps to the grid's default alignment, so numbers that did not ask for one are
        // right-aligned by the grid.
        c.alignment = e.alignment == 0 ? int(GridColumnDef::AlignDefault) : e.alignment;
        out << c;
    }
    return out;
}

// Builds the result in stored order. Each stored column takes the first remaining designed column
// of the same field; matched designed columns leave rest, so a second stored entry for the same
// field finds nothing and is dropped. Designed [A,B,C] under stored [c,a,x] gives [C,A,B], with C
// and A as stored and x left out.
QList<GridColumnDef> layoutOver(const QList<GridColumnDef>& designed, const QList<GridColumnDef>& stored)
{
    QList<GridColumnDef> rest = designed;
    QList<GridColumnDef> out;
    for (const GridColumnDef& s : stored) {
        for (int i = 0; i < rest.size(); ++i) {
            const GridColumnDef& d = rest.at(i);
            // The stored name is trimmed and compared without case, because the stored layout may
            // spell it differently.
            if (d.fieldName.compare(s.fieldName.trimmed(), Qt::CaseInsensitive) != 0)
                continue;
            GridColumnDef c = s;
            // The designed spelling is kept, so later look-ups by field name see the name the grid
            // uses.
            c.fieldName = d.fieldName;
            // Marks a width that is missing or equal to the designed one as default.
            c.widthIsDefault = s.width <= 0 || s.width == d.width;
            if (c.caption.isEmpty())
                c.caption = d.caption;
            // Empty or non-positive stored values fall back to the designed ones.
            if (c.width <= 0)
                c.width = d.width;
            if (c.displayFormat.isEmpty())
                c.displayFormat = d.displayFormat;
            if (c.alignment == GridColumnDef::AlignDefault)
                c.alignment = d.alignment;
            out << c;
            rest.removeAt(i);
            break;
        }
    }
    return out + rest;
}

// 29 names: 18 fixed fields, then F_ZF1..5, F_SZ1..3 and F_RQ1..3. Built once on first call; the
// order is the layout of values().
const QStringList& fields()
{
    static const QStringList names = [] {
        QStringList n {QStringLiteral("F_ID"), QStringLiteral("F_Code"), QStringLiteral("F_GoodCode"),
            QStringLiteral("F_GoodName"), QStringLiteral("F_TMcode"), QStringLiteral("F_Type"),
            QStringLiteral("F_Spec"), QStringLiteral("F_Unit"), QStringLiteral("F_Address"), QStringLiteral("F_Mem"),
            QStringLiteral("F_Amount"), QStringLiteral("F_Price"), QStringLiteral("F_TotalPrice"),
            QStringLiteral("F_CBprice"), QStringLiteral("F_Rate"), QStringLiteral("F_curAmount"),
            QStringLiteral("F_SJamount"), QStringLiteral("F_flag")};
        for (int i = 1; i <= 5; ++i)
            n << QStringLiteral("F_ZF%1").arg(i);
        for (int i = 1; i <= 3; ++i)
            n << QStringLiteral("F_SZ%1").arg(i);
        for (int i = 1; i <= 3; ++i)
            n << QStringLiteral("F_RQ%1").arg(i);
        return n;
    }();
    return names;
}

// One value per entry of fields(), in that order.
QVariantList values(const DocumentLine& line)
{
    QVariantList v;
    for (const QString& f : fields())
        v << value(line, f);
    return v;
}

// Reads up to the shorter of the two lists; fields without a value keep a default-constructed
// line's value.
DocumentLine lineFromValues(const QVariantList& v)
{
    DocumentLine l;
    const QStringList& names = fields();
    for (int i = 0; i < names.size() && i < v.size(); ++i) {
        int n = 0;
        // Id, Code and Flag are set directly because setValue refuses them; any other value goes
        // through setValue, and a value it refuses leaves the field at its default.
        switch (entryFieldOf(names.at(i), &n)) {
        case EntryLineField::Id:
            l.id = v.at(i).toLongLong();
            break;
        case EntryLineField::Code:
            l.code = v.at(i).toString();
            break;
        case EntryLineField::Flag:
            l.flag = v.at(i).toInt();
            break;
        default:
            setValue(l, names.at(i), v.at(i));
            break;
        }
    }
    return l;
}

// Columns of the goods master, not of DepotD, all read-only; the user columns follow, not
// editable, and the memo comes last.
QList<EntryLineColumn> pickerColumns()
{
    QList<EntryLineColumn> c;
    c << entryCol("F_code", "货品编码", 80, false) << entryCol("F_name", "货品名称", 140, false)
      << entryCol("F_type", "类  型", 100, false) << entryCol("F_spec", "规  格", 80, false)
      << entryCol("F_address", "产地", 80, false) << entryCol("F_BarCode", "条码", 100, false)
      << entryCol("F_unit", "单位", 50, false) << entryCol("F_enterPrice", "参考成本", 70, false, 2)
      << entryCol("F_salePrice", "参考售价", 70, false, 2);
    entryAppendUserColumns(c, false);
    c << entryCol("F_mem", "备  注", 140, false);
    return c;
}
} // namespace EntryLineFields
