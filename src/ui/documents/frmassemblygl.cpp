/*
 * Entry window for the two kinds TFrmAssemblyGl handles. Its header carries one product (code,
 * descriptive fields, price, quantity, amount) beside a finished-goods depot and a material depot,
 * and its line grid carries the components. readList keeps the day's records in m_records at the
 * same indexes as m_list, so showDocumentFields reads each product from the matching record.
 * headerProduct turns the product boxes into a flag-1 line, which documentToSave and
 * pickerDocument attach as the document's product. The product picker fills the header through
 * setPickedProduct, and printing runs a stored form over the rows the store reads.
 */
#include "frmassemblygl.h"
#include "app/appcontext.h"
#include "app/uiservices.h"

#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "data/dates.h"
#include "data/numbertext.h"
#include "data/querycursor.h"
#include "dlggoodxz.h"
#include "documents/documentkinds.h"
#include "documents/documentstore.h"
#include "documents/entrykinds.h"
#include "documents/entrylinefields.h"
#include "documents/stocklookup.h"
#include "masterdata/numberedit.h"
#include "masterdata/storednumber.h"
#include "printservices.h"
#include "reportdataset.h"
#include "reportengine.h"
#include "reportpresenter.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

namespace {
const QString asmPriceFormat = QStringLiteral("￥,0.00##;-￥,0.00##");

QVariant asmRecordValue(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QString::fromLatin1(name));
    return i < 0 ? QVariant() : r.value(i);
}

// The display format of a product number box.
QString asmFormatOf(const NumberEdit* e)
{
    // The box's object name picks its display format. The quantity box matches no name here and
    // gets an empty format.
    if (e->objectName() == QLatin1String("cePrice"))
        return asmPriceFormat;
    if (e->objectName() == QLatin1String("ceTotalPrice"))
        return AppContext::current().opts().amountFormat();
    return QString();
}

// The number a product box holds: the stored value while its text is as shown,
// else the typed text read strictly (a currency sign may stay in front). An
// emptied box is 0. nullopt for text that is not a number.
std::optional<double> asmBoxValue(const NumberEdit* e)
{
    const QString text = e->text().trimmed();
    const std::optional<double> stored = e->stored();
    // While the text still equals what shownAs makes of the stored value, that stored value is
    // returned without parsing the formatted text. A stored value that is unset then counts as 0.
    if (text == StoredNumber::shownAs(stored, asmFormatOf(e)).shown.trimmed())
        return stored.value_or(0.0);
    QString t = text;
    // Every full-width and half-width yen sign is removed wherever it stands, so typed "￥12.5"
    // reaches the parser as "12.5".
    t.remove(QChar(0xFFE5)).remove(QChar(0x00A5));
    double d = 0;
    switch (NumberText::parse(t, &d)) {
    case NumberText::Parse::Number:
        return d;
    case NumberText::Parse::Empty:
        return 0.0;
    case NumberText::Parse::Invalid:
        break;
    }
    return std::nullopt;
}

// The designed columns of the component grid.
QList<EntryLineColumn> asmColumns(int kind)
{
    // Builds one column from its field, caption, width and editability. Every other column setting
    // keeps its default.
    auto col = [](const char* field, const QString& caption, int width, bool editable) {
        EntryLineColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = caption;
        c.width = width;
        c.editable = editable;
        return c;
    };
    // Only the quantity column gets a footer format, and the traits below turn the footer row off
    // for this window.
    EntryLineColumn amount = col("F_Amount", QStringLiteral("数量"), 70, true);
    amount.footerFormat = QStringLiteral("0.####");
    return {col("F_GoodCode", QStringLiteral("货品编号"), 80, true),
        col("F_GoodName", QStringLiteral("货品名称"), 140, false), col("F_Type", QStringLiteral("类型"), 100, false),
        col("F_Spec", QStringLiteral("规格"), 80, false),
        col("F_Address", kind == 12 ? QStringLiteral("产  地") : QStringLiteral("产地"), 80, false),
        col("F_Unit", QStringLiteral("单位"), 50, false), amount, col("F_Price", QStringLiteral("单价"), 70, true),
        col("F_TotalPrice", QStringLiteral("金额"), 80, true), col("F_CBprice", QStringLiteral("成本"), 80, true),
        col("F_Mem", QStringLiteral("备注"), 140, true)};
}
// Only the traits set here differ from the defaults. positionAfterAudit stays 2, so an audit or
// un-audit positions the list on the audited code.
EntryWindowTraits asmTraits()
{
    EntryWindowTraits t;
    t.doubleClickEdits = false;
    t.roundedNegative = false;
    t.gridFooter = false; // the component grid has no footer row
    t.footerFollowsState = false; // refilled with every document shown, never disabled
    t.countCells = false;
    t.codeColumnPicks = true;
    // A document the audit moved to another day leaves the first one shown.
    t.missingCodeShowsFirst = true;
    t.lineNoun = QStringLiteral("商品");
    return t;
}
} // namespace

TFrmAssemblyGl::TFrmAssemblyGl(int kind, QWidget* parent)
    : TEntryWindowBase(*DocumentKinds::find(handles(kind) ? kind : 12), asmTraits(), parent)
{
    Q_ASSERT(handles(kind));
    // buildUi must run before fillDepots, because the two depot combo boxes are created by
    // buildHeader during buildUi.
    buildUi();
    // Create: both depot lists filled, no depot chosen.
    fillDepots();
    m_editFlag = false;
}

TFrmAssemblyGl::~TFrmAssemblyGl() = default;

// The file name is the kind's printStem with the index appended except for index 0. For a stem S,
// index 0 gives "S.frf" and index 2 gives "S2.frf".
QString TFrmAssemblyGl::templateName(int i) const
{
    return documentKind().printStem + (i == 0 ? QString() : QString::number(i)) + QStringLiteral(".frf");
}

// Twelve captioned cells, three to a row, take grid rows 0 to 3. That is why the remark goes into
// row 4, spanning three columns, with the line buttons in row 4 from column 4 across two columns.
void TFrmAssemblyGl::buildHeader(QGroupBox* box)
{
    QGridLayout* g = buildCommonHeaderFields(box);
    cbbDept = new QComboBox(box);
    cbbDept->setObjectName(QStringLiteral("cbbDept"));

    // The product's code box gets a picker button that takes no focus, so Tab moves straight from
    // the code to the following fields.
    QWidget* goodBox = editWithButton(box, QStringLiteral("cbeGoodCode"), cbeGoodCode, m_goodCodeButton);
    m_goodCodeButton->setFocusPolicy(Qt::NoFocus);
    connect(m_goodCodeButton, &QToolButton::clicked, this, &TFrmAssemblyGl::openProductPicker);

    auto readOnlyField = [box](const char* name) {
        auto* e = new QLineEdit(box);
        e->setObjectName(QString::fromLatin1(name));
        setReadOnlyColour(e);
        return e;
    };
    edtGoodName = readOnlyField("edtGoodName");
    edtspec = readOnlyField("edtspec");
    edtUnit = readOnlyField("edtUnit");
    edttype = readOnlyField("edttype");

    cePrice = new NumberEdit(QStringLiteral("cePrice"), QStringLiteral("单价"), asmPriceFormat, 0.0, box);
    rceAmount = new NumberEdit(QStringLiteral("rceAmount"), QStringLiteral("数量"), QString(), 0.0, box);
    ceTotalPrice = new NumberEdit(QStringLiteral("ceTotalPrice"), QStringLiteral("金额合计"),
        AppContext::current().opts().amountFormat(), 0.0, box);
    // The amount follows price and quantity; it can be typed over but Tab passes it by.
    setReadOnlyColour(ceTotalPrice, false);
    ceTotalPrice->setFocusPolicy(Qt::ClickFocus);
    // textEdited fires only on user typing, so the amount is recomputed from keystrokes but not
    // when code calls setStored.
    connect(cePrice, &QLineEdit::textEdited, this, &TFrmAssemblyGl::productNumberEdited);
    connect(rceAmount, &QLineEdit::textEdited, this, &TFrmAssemblyGl::productNumberEdited);

    auto* buttons = new QHBoxLayout;
    buildRemark(g, box, 4, 3, 40, buttons, QStringLiteral("增行"), QStringLiteral("删行"));

    addHeaderRows(g, 0,
        {{QStringLiteral("单据编号："), edtCode}, {QStringLiteral("开单日期："), dtpMakeDate},
            {QStringLiteral("成品仓库："), cbbDepot}, {QStringLiteral("物料仓库："), cbbDept},
            {QStringLiteral("货品编号："), goodBox}, {QStringLiteral("名    称："), edtGoodName},
            {QStringLiteral("商品规格："), edtspec}, {QStringLiteral("计量单位："), edtUnit},
            {QStringLiteral("货品类型："), edttype}, {QStringLiteral("单    价："), cePrice},
            {QStringLiteral("数    量："), rceAmount}, {QStringLiteral("金额合计："), ceTotalPrice}});
    g->addLayout(buttons, 4, 4, 1, 2);
}

// Both combo boxes get the same permitted list, and an index of -1 leaves them without a choice
// until the user picks one.
void TFrmAssemblyGl::fillDepots()
{
    const QStringList depots = permittedDepots();
    for (QComboBox* box : {cbbDepot, cbbDept}) {
        box->clear();
        box->addItems(depots);
        box->setCurrentIndex(-1);
    }
}

QList<GridColumnDef> TFrmAssemblyGl::designedColumns() const
{
    return EntryLineFields::gridColumns(asmColumns(kind()));
}

QStringList TFrmAssemblyGl::listCodes() const
{
    QStringList out;
    for (const Document& d : m_list)
        out << d.code;
    return out;
}

// m_records is replaced only after a successful read. It therefore stays index-aligned with the
// list the base keeps, including the previous list when the read fails.
bool TFrmAssemblyGl::readList(QList<Document>& list)
{
    DocumentStore store(AppContext::current());
    QList<QSqlRecord> records;
    const DocumentStore::Result r = store.assemblyDayList(kind(), m_listDate, records);
    if (r == DocumentStore::Failed)
        ShowMess(QueryCursor::openFailText() + QLatin1Char('\n') + store.errorString(), Messenger::Error);
    if (r != DocumentStore::Done)
        return false; // a refusal has been shown
    for (const QSqlRecord& rec : records)
        list << DocumentStore::headerFromRecord(rec);
    m_records = records;
    return true;
}

void TFrmAssemblyGl::setDepotText(QComboBox* box, const QString& text)
{
    // An empty text is never added as an item and just sets the index findText returned.
    const int i = box->findText(text);
    if (i >= 0 || text.isEmpty()) {
        box->setCurrentIndex(i);
        return;
    }
    // A depot no longer listed (or not permitted) is still shown as stored.
    box->addItem(text);
    box->setCurrentIndex(box->count() - 1);
}

// The material depot is shown from the document's client field, and the auditor's name appears
// only for an audited document. Price, quantity and amount come from the record, the amount from
// F_totalprice1.
void TFrmAssemblyGl::showDocumentFields(int index)
{
    const QSqlRecord& r = m_records.at(index);
    const Document& d = m_list.at(index);
    setDepotText(cbbDepot, d.depot);
    setDepotText(cbbDept, d.client);
    edtAuditer->setText(d.checked ? d.auditer : QString());
    showProductGood(r, "F_goodcode", "F_goodname");
    cePrice->setStored(asmRecordValue(r, "F_price").toDouble());
    rceAmount->setStored(asmRecordValue(r, "F_amount").toDouble());
    ceTotalPrice->setStored(asmRecordValue(r, "F_totalprice1").toDouble());
}

// The field names are parameters because document records name the product F_goodcode/F_goodname,
// while goods records use F_code/F_name. The origin has no box and is kept in m_productOrigin for
// headerProduct.
void TFrmAssemblyGl::showProductGood(const QSqlRecord& r, const char* codeField, const char* nameField)
{
    cbeGoodCode->setText(asmRecordValue(r, codeField).toString());
    edtGoodName->setText(asmRecordValue(r, nameField).toString());
    edttype->setText(asmRecordValue(r, "F_type").toString());
    edtspec->setText(asmRecordValue(r, "F_spec").toString());
    edtUnit->setText(asmRecordValue(r, "F_unit").toString());
    m_productOrigin = asmRecordValue(r, "F_address").toString();
}

// Resets every product box and both depots, so nothing of the previously shown document reaches a
// blank or new one.
void TFrmAssemblyGl::showBlankFields()
{
    cbbDepot->setCurrentIndex(-1);
    cbbDept->setCurrentIndex(-1);
    for (QLineEdit* e : {cbeGoodCode, edtGoodName, edttype, edtspec, edtUnit})
        e->clear();
    cePrice->setStored(0.0);
    rceAmount->setStored(0.0);
    ceTotalPrice->setStored(0.0);
    m_productOrigin.clear();
}

// A fully blank new line (empty and id 0) is appended as an empty row with only F_Rate set to 1.
// Any other line is written from the copy, whose rate is set to 1.0 when it tests false.
int TFrmAssemblyGl::appendLine(const DocumentLine& l)
{
    DocumentLine copy = l;
    // Every new line carries a factor: a missing one would make a dismantled component cost nothing.
    if (!copy.rate)
        copy.rate = 1.0;
    const int row = m_grid->appendRow(l.isEmpty() && l.id == 0 ? QVariantList() : EntryLineFields::values(copy));
    if (l.isEmpty() && l.id == 0)
        m_grid->setValue(row, QStringLiteral("F_Rate"), 1.0);
    return row;
}

// Every component added from the goods picker starts with a factor of 1.
void TFrmAssemblyGl::preparePickedLine(DocumentLine& line) const
{
    line.rate = 1.0;
}

// Falls back to column 0 when no F_GoodCode column is in the grid.
int TFrmAssemblyGl::entryColumn() const
{
    // Lines are begun in the goods-code column, found by its field name.
    const int codeColumn = m_grid->columnOf(QStringLiteral("F_GoodCode"));
    return codeColumn >= 0 ? codeColumn : 0;
}

// Example: price 2.5 and quantity 4 store an amount of 10. An emptied quantity counts as 0, so the
// amount becomes 0.
void TFrmAssemblyGl::productNumberEdited()
{
    const std::optional<double> price = asmBoxValue(cePrice);
    const std::optional<double> amount = asmBoxValue(rceAmount);
    // Text that is not (yet) a number leaves the amount as it was; saving refuses it.
    if (price && amount)
        ceTotalPrice->setStored(*price * *amount);
}

// Returns nullopt when any of the three boxes holds text that is not a number. Flag 1 marks the
// line as the product, and its code is the document's code. Example: price 2.5 and quantity 4 with
// 12 typed over the amount give a totalPrice and cbPrice of 12, because the typed amount wins.
std::optional<DocumentLine> TFrmAssemblyGl::headerProduct() const
{
    const std::optional<double> price = asmBoxValue(cePrice);
    const std::optional<double> amount = asmBoxValue(rceAmount);
    const std::optional<double> total = asmBoxValue(ceTotalPrice);
    if (!price || !amount || !total)
        return std::nullopt;
    DocumentLine p;
    p.flag = 1;
    p.code = edtCode->text().trimmed();
    p.goodCode = cbeGoodCode->text().trimmed();
    p.goodName = edtGoodName->text().trimmed();
    p.type = edttype->text().trimmed();
    p.spec = edtspec->text().trimmed();
    p.unit = edtUnit->text().trimmed();
    p.address = m_productOrigin;
    p.price = *price;
    p.amount = *amount;
    // The product's cost is its amount: nothing derives it from the components.
    p.totalPrice = *total;
    p.cbPrice = *total;
    return p;
}

// The material depot travels in the document's client field. The auditor and the remark are taken
// from the boxes as typed, not trimmed.
Document TFrmAssemblyGl::headerFromFields() const
{
    Document d = commonHeader();
    d.client = cbbDept->currentText();
    // Nothing typed is no value, as the command line posts it.
    const auto orNull = [](const QString& t) { return t.isEmpty() ? QString() : t; };
    d.auditer = orNull(edtAuditer->text());
    d.mem = orNull(Mem->toPlainText());
    return d;
}

// ---- life cycle -------------------------------------------------------------

bool TFrmAssemblyGl::validateForSave()
{
    // Checks run in order: finished-goods depot, material depot, price, quantity, amount, then the
    // entry date. The first refusal stops the save with its field focused.
    if (!depotChosen())
        return false;
    if (cbbDept->currentText().trimmed().isEmpty()) {
        ShowMess(documentKind().clientEmptyText, Messenger::Information);
        cbbDept->setFocus();
        return false;
    }
    for (NumberEdit* e : {cePrice, rceAmount, ceTotalPrice}) {
        if (!asmBoxValue(e)) {
            ShowMess(StoredNumber::invalidText(e->caption()), Messenger::Information);
            e->setFocus();
            e->selectAll();
            return false;
        }
    }
    return entryDateReadable();
}

// The lines come from the grid in grid order, and the product from the header boxes as
// headerProduct reads them.
Document TFrmAssemblyGl::documentToSave() const
{
    Document doc = headerFromFields();
    doc.lines = lines();
    doc.product = headerProduct();
    return doc;
}

// ---- printing ---------------------------------------------------------------

bool TFrmAssemblyGl::printData(ReportDataSet& header, ReportDataSet& lines) const
{
    DocumentStore store(AppContext::current());
    RowSet h, l;
    const DocumentStore::Result r = store.assemblyPrintData(kind(), m_curCode, h, l);
    if (r == DocumentStore::Failed)
        ShowMess(QueryCursor::openFailText() + QLatin1Char('\n') + store.errorString(), Messenger::Error);
    // NotFound is let through, so printing goes on with empty row sets. printEngine then refuses
    // because the header is empty.
    if (r != DocumentStore::Done && r != DocumentStore::NotFound)
        return false; // a refusal has been shown
    header = dataSet(h);
    lines = dataSet(l);
    return true;
}

// Nothing is printed without a shown document. An empty header, or a template that fails to load,
// also leaves the engine unset and returns false.
bool TFrmAssemblyGl::printEngine(int index, ReportEngine& engine)
{
    if (m_cur < 0)
        return false;
    ReportDataSet header, lines;
    if (!printData(header, lines) || header.isEmpty())
        return false;
    ReportTemplate tpl;
    if (!PrintServices::loadTemplate(templateName(index), tpl))
        return false;
    // The company title goes into the form's title object; a form without one prints without it.
    PrintServices::setTextObjects(tpl, {{QStringLiteral("Memo34"), AppContext::current().who().companyTitle}});
    engine = ReportEngine(tpl);
    engine.setDataSet(ReportEngine::masterName(), header);
    engine.setDataSet(ReportEngine::detailName(), lines);
    // These forms answer no variables: each template's stored values count.
    engine.setValueSource([](const QString&) -> std::optional<QVariant> { return std::nullopt; });
    return true;
}

// Printing runs only in browse state, so unsaved edits are never previewed. Without a presenter
// instance nothing is shown.
void TFrmAssemblyGl::printTemplate(int index)
{
    if (!m_browse)
        return;
    ReportEngine engine;
    if (!printEngine(index, engine))
        return;
    if (ReportPresenter* p = ReportPresenter::instance())
        p->preview(engine);
}

// ---- lines ------------------------------------------------------------------

void TFrmAssemblyGl::addLineButton()
{
    // Both windows pick components from the goods picker with this button.
    openGoodPicker();
}

// Does nothing outside edit state. The picker's mode is the kind times ten plus one, so kind 12
// gives 121 and kind 13 gives 131, and the picker reports back through this window as its
// GoodPickerTarget.
void TFrmAssemblyGl::openProductPicker()
{
    if (m_browse)
        return;
    TDlgGoodXz dlg(this);
    dlg.setMode(kind() * 10 + 1);
    dlg.setTarget(this);
    dlg.start();
}

// Adds the header product to the base's document, so the picker also sees the product being
// assembled or dismantled.
Document TFrmAssemblyGl::pickerDocument() const
{
    Document d = TEntryWindowBase::pickerDocument();
    d.product = headerProduct();
    return d;
}

// The goods fields are filled before the price lookup. On a lookup error the message is shown and
// the product stays filled with the previous price and amount. Otherwise the product is priced at
// its cost in the finished-goods depot, and the quantity becomes 1 when it is 0 or not a number.
// Example: a cost of 8 with an empty quantity gives a quantity of 1 and an amount of 8.
void TFrmAssemblyGl::setPickedProduct(const QSqlRecord& good)
{
    if (m_browse)
        return;
    // The chosen product's origin goes with it, as it does for every line filled from a good.
    showProductGood(good, "F_code", "F_name");
    QString err;
    const double price = StockLookup::GetCostPrice(
        AppContext::current(), cbbDepot->currentText().trimmed(), cbeGoodCode->text(), edtCode->text().trimmed(), &err);
    if (!err.isEmpty()) {
        ShowMess(err, Messenger::Error);
        return;
    }
    cePrice->setStored(price);
    const std::optional<double> amount = asmBoxValue(rceAmount);
    if (!amount || *amount == 0)
        rceAmount->setStored(1.0);
    // Called directly because setStored does not emit textEdited, which is the only signal that
    // recomputes the amount.
    productNumberEdited();
}
