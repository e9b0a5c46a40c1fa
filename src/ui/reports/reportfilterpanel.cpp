/*
 * Builds a report's filter form from its ReportEntry and reads it back as a ReportFilter. The
 * constructor places the entry's boxes on the panel or on tab pages, adds radio groups and a check
 * box, then fills the lists once. Each box is kept in its member pointer, which stays null when
 * the entry lacks that box, and filter() reads only the non-null ones. For document queries,
 * m_query's kind items decide which counterpart box shows and which value goes into the client
 * field; picker buttons open dialogs and write the choice into their boxes.
 */
#include "reportfilterpanel.h"

#include "app/appcontext.h"
#include "app/dispformpos.h"
#include "app/uiservices.h"
#include "documents/dlggoodxz.h"
#include "documents/goodpickertarget.h"
#include "masterdata/dlgcltxz.h"
#include "masterdata/frmtreecodeman.h"
#include "masterdata/lookupservice.h"
#include "printservices.h"
#include "reports/documentqueries.h"
#include "tickdateedit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>

namespace {
// The goods picker hands back one good: the panel only wants its code.
class PanelGoodTarget : public GoodPickerTarget
{
public:
    // Only setPickedProduct matters here: the panel offers no document and refuses additions, and
    // picked tells a chosen good apart from a dialog closed without one.
    Document pickerDocument() const override { return Document(); }
    bool addPickedGood(const QString&) override { return false; }
    void setPickedProduct(const QSqlRecord& record) override
    {
        code = record.value(QStringLiteral("F_code")).toString();
        picked = true;
    }
    QString code;
    bool picked = false;
};

// A list box: blank means no condition, so it can be emptied again.
QComboBox* panelList(QWidget* parent, const QString& name)
{
    // Editable with NoInsert: typed text is not added to the items, and clearing it brings back
    // the blank, meaning no condition.
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// Refills a list, keeping what the operator typed. A list that could not be read
// stays empty: the data module has said why.
void panelRefill(QComboBox* box, bool read, const QStringList& names)
{
    // clear() would drop the typed text, so it is saved first and put back. setCurrentIndex(-1)
    // keeps addItems from leaving the first name selected, so a blank box stays blank after a
    // refill.
    const QString typed = box->currentText();
    box->clear();
    if (read)
        box->addItems(names);
    box->setCurrentIndex(-1);
    box->setEditText(typed);
}
} // namespace

// m_query is set only for the DocumentQuery family; everything tied to kind items checks it for
// null.
ReportFilterPanel::ReportFilterPanel(const ReportEntry& entry, QWidget* parent)
    : QFrame(parent)
    , m_entry(entry)
    , m_query(entry.family == ReportEntry::Family::DocumentQuery ? DocumentQueries::find(entry.action) : nullptr)
{
    setObjectName(QStringLiteral("Panel1"));
    setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(this);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    // Boxes whose page is -1 go on the panel itself, and row comes back as the first free row
    // after them; tab i later receives the boxes with page i.
    int row = place(g, this, -1);
    if (!m_entry.pages.isEmpty()) {
        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("PageControl1"));
        for (int i = 0; i < m_entry.pages.size(); ++i) {
            auto* page = new QWidget(m_pages);
            page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
            auto* pg = new QGridLayout(page);
            pg->setContentsMargins(6, 4, 6, 4);
            place(pg, page, i);
            for (int c : {1, 3, 5})
                pg->setColumnStretch(c, 1);
            m_pages->addTab(page, m_entry.pages.at(i));
        }
        g->addWidget(m_pages, row++, 0, 1, 6);
        connect(m_pages, &QTabWidget::currentChanged, this, &ReportFilterPanel::choiceChanged);
    }
    auto* extras = new QHBoxLayout;
    if (!m_entry.radioItems.isEmpty()) {
        RadioGroup1 = radioGroup(QStringLiteral("RadioGroup1"), m_entry.radioItems, m_radio);
        // Only with GroupingChoice does a click emit choiceChanged; otherwise the choice is read
        // only by filter().
        if (m_entry.has(ReportEntry::GroupingChoice))
            connect(m_radio, &QButtonGroup::idClicked, this, &ReportFilterPanel::choiceChanged);
        extras->addWidget(RadioGroup1);
    }
    if (!m_entry.radio2Items.isEmpty()) {
        RadioGroup2 = radioGroup(QStringLiteral("RadioGroup2"), m_entry.radio2Items, m_radio2);
        extras->addWidget(RadioGroup2);
    }
    if (!m_entry.checkCaption.isEmpty()) {
        CheckBox1 = new QCheckBox(m_entry.checkCaption, this);
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
        connect(CheckBox1, &QCheckBox::toggled, this, &ReportFilterPanel::checkToggled);
        extras->addWidget(CheckBox1);
    }
    extras->addStretch(1);
    g->addLayout(extras, row, 0, 1, 6);
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);

    // The lists, once at show.
    for (QComboBox* depots : {cbbDepot, cbbOutDepot})
        if (depots)
            fillDepotList(depots);
    // For a document query whose departmentsAtShow is false, the department list stays empty here;
    // kindChanged fills it when a kind item with a Department counterpart is chosen.
    if (cbbDepartment && (!m_query || m_query->departmentsAtShow))
        fillDepartments();
    // kindChanged(0) sets up the counterpart label and boxes for the first kind item. It runs
    // after all boxes exist because it touches cbeClient, cbbDepartment and m_partnerHolder.
    if (cbbtype)
        kindChanged(0);
    if (cbbempName) {
        fillEmployees();
        // With EmployeesOnFocus, eventFilter also refills the list each time it gets focus.
        if (m_entry.has(ReportEntry::EmployeesOnFocus))
            cbbempName->installEventFilter(this);
    }
}

// ---- building ------------------------------------------------------------------

int ReportFilterPanel::place(QGridLayout* grid, QWidget* parent, int page)
{
    // Boxes flow three to a row, each with its label; the period takes two places.
    int row = 0, col = 0;
    for (const ReportBox& box : m_entry.boxes) {
        // Only boxes of the requested page are placed here; the rest wait for their own page.
        if (box.page != page)
            continue;
        const int span = box.kind == ReportBox::Period ? 2 : 1;
        // Example: a one-place box, then a period, then another box. The first takes col 0. The
        // period needs 2 places and 1 + 2 is not over 3, so it stays on row 0 with its label in
        // grid column 2 and its editor spanning columns 3 to 5. col becomes 3, the last box wraps
        // to row 1, col 0, and place returns 2.
        if (col + span > 3) {
            ++row;
            col = 0;
        }
        QLabel* label = UiServices::boxLabel(box.label, parent);
        // The counterpart's label is kept so that kindChanged can retitle or hide it.
        if (box.kind == ReportBox::Counterpart)
            m_counterpartLabel = label;
        grid->addWidget(label, row, col * 2);
        grid->addWidget(makeBox(box, parent), row, col * 2 + 1, 1, span * 2 - 1);
        col += span;
    }
    // A partly filled last row counts as a row; with no boxes the result is 0.
    return col > 0 ? row + 1 : row;
}

QGroupBox* ReportFilterPanel::radioGroup(const QString& name, const QStringList& items, QButtonGroup*& group)
{
    auto* box = new QGroupBox(this);
    box->setObjectName(name);
    auto* rh = new QHBoxLayout(box);
    rh->setContentsMargins(6, 2, 6, 2);
    // Button ids are the item indexes that filter() reads through checkedId, and the first button
    // is checked so the group never starts without a choice. The QButtonGroup is handed back
    // through group.
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), box);
        b->setObjectName(name + QStringLiteral("Item%1").arg(i));
        group->addButton(b, i);
        rh->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return box;
}

// The button takes no focus, so Tab moves from edit to edit. pick runs with this as context, so
// the connection ends with the panel.
QWidget* ReportFilterPanel::pickerBox(
    QLineEdit* edit, const QString& name, QWidget* parent, const std::function<void()>& pick)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    edit->setObjectName(name);
    auto* button = new QToolButton(w);
    button->setObjectName(name + QStringLiteral("Button"));
    button->setText(QStringLiteral("…"));
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, pick);
    h->addWidget(edit, 1);
    h->addWidget(button);
    return w;
}

QWidget* ReportFilterPanel::makeBox(const ReportBox& box, QWidget* parent)
{
    // nameOf prefers the entry's objectName; Period ignores it, and the Counterpart department
    // list is always named "cbbdept".
    auto nameOf
        = [&](const char* usual) { return box.objectName.isEmpty() ? QString::fromLatin1(usual) : box.objectName; };
    auto lineEdit = [&](QLineEdit*& target, const char* name) {
        target = new QLineEdit(parent);
        target->setObjectName(nameOf(name));
        return target;
    };
    auto list = [&](QComboBox*& target, const char* name) {
        target = panelList(parent, nameOf(name));
        return target;
    };
    // Each case stores its widget in a member. If an entry had two boxes of one kind, the member
    // would keep the last one and filter() would read only that.
    switch (box.kind) {
    case ReportBox::Period: {
        auto* w = new QWidget(parent);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        dtpFromDate = new TickDateEdit(w);
        dtpFromDate->setObjectName(QStringLiteral("dtpFromDate"));
        dtpToDate = new TickDateEdit(w);
        dtpToDate->setObjectName(QStringLiteral("dtpToDate"));
        h->addWidget(new QLabel(QStringLiteral("自"), w));
        h->addWidget(dtpFromDate, 1);
        h->addWidget(new QLabel(QStringLiteral("至"), w));
        h->addWidget(dtpToDate, 1);
        return w;
    }
    case ReportBox::Depot:
        return list(cbbDepot, "cbbDepot");
    case ReportBox::OutDepot:
        return list(cbbOutDepot, "cbbOutDepot");
    case ReportBox::Department:
        return list(cbbDepartment, "ComboBox1");
    case ReportBox::Employee:
        return list(cbbempName, "cbbempName");
    case ReportBox::KindItem: {
        cbbtype = new QComboBox(parent);
        cbbtype->setObjectName(nameOf("cbbtype"));
        if (m_query)
            for (const DocumentQueries::KindItem& item : m_query->items)
                cbbtype->addItem(item.caption);
        // The connection is made after the first selection, so that selection does not call
        // kindChanged; the constructor calls kindChanged once itself. Without a query the list is
        // empty and stays at index -1.
        cbbtype->setCurrentIndex(0);
        connect(cbbtype, &QComboBox::currentIndexChanged, this, &ReportFilterPanel::kindChanged);
        return cbbtype;
    }
    case ReportBox::Counterpart: {
        // The partner box and the department list share one place; the kind item shows one.
        auto* w = new QWidget(parent);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        // The partner box and the department list are both created in this one place, so a
        // Counterpart box sets both cbeClient and cbbDepartment.
        cbeClient = new QLineEdit(w);
        m_partnerHolder = pickerBox(cbeClient, QStringLiteral("cbeClient"), w, [this] { pickClient(); });
        h->addWidget(m_partnerHolder);
        cbbDepartment = panelList(w, QStringLiteral("cbbdept"));
        h->addWidget(cbbDepartment);
        return w;
    }
    case ReportBox::Client:
        cbeClient = new QLineEdit(parent);
        return pickerBox(cbeClient, nameOf("cbeClient"), parent, [this] { pickClient(); });
    case ReportBox::GoodCode:
        cbeGoodCode = new QLineEdit(parent);
        return pickerBox(cbeGoodCode, nameOf("cbeGoodCode"), parent, [this] { pickGood(cbeGoodCode); });
    case ReportBox::Category:
        cbeType = new QLineEdit(parent);
        return pickerBox(cbeType, nameOf("cbeType"), parent, [this] { pickCategory(cbeType); });
    case ReportBox::GoodCode1:
        cbeGoodCode1 = new QLineEdit(parent);
        return pickerBox(cbeGoodCode1, nameOf("cbeGoodCode1"), parent, [this] { pickGood(cbeGoodCode1); });
    case ReportBox::Category1:
        cbeType1 = new QLineEdit(parent);
        return pickerBox(cbeType1, nameOf("cbeType1"), parent, [this] { pickCategory(cbeType1); });
    case ReportBox::GoodName1:
        return lineEdit(edtGoodName1, "edtGoodName1");
    case ReportBox::GoodName:
        return lineEdit(edtGoodName, "edtGoodName");
    case ReportBox::Spec:
        return lineEdit(edtSpec, "edtSpec");
    case ReportBox::OldCode:
        return lineEdit(edtOldcode, "edtOldcode");
    }
    // A kind without a case still gets an empty widget, so its label keeps a grid cell beside it.
    return new QWidget(parent);
}

// ---- lists ---------------------------------------------------------------------

void ReportFilterPanel::fillDepotList(QComboBox* box)
{
    QStringList depots;
    // AllDepots lists every depot, otherwise only the permitted ones; a failed read leaves the
    // list empty through panelRefill.
    const bool read = m_entry.has(ReportEntry::AllDepots)
        ? LookupService::allDepots(AppContext::current(), depots)
        : LookupService::permittedDepots(AppContext::current(), depots);
    panelRefill(box, read, depots);
}

void ReportFilterPanel::fillEmployees()
{
    QStringList names;
    const bool read = m_entry.has(ReportEntry::AllEmployees)
        ? LookupService::allEmployees(AppContext::current(), names)
        : LookupService::activeEmployees(AppContext::current(), names);
    panelRefill(cbbempName, read, names);
}

void ReportFilterPanel::fillDepartments()
{
    QStringList names;
    const bool read = LookupService::departments(AppContext::current(), names);
    // Duplicate names are dropped only when the query asks for distinct departments.
    if (m_query && m_query->departmentsDistinct)
        names.removeDuplicates();
    panelRefill(cbbDepartment, read, names);
}

bool ReportFilterPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Each focus-in refills the list while keeping the typed text, and the event still goes on to
    // the list.
    if (event->type() == QEvent::FocusIn && watched == cbbempName)
        fillEmployees();
    return QFrame::eventFilter(watched, event);
}

// ---- pickers and kind items ----------------------------------------------------

void ReportFilterPanel::pickClient()
{
    // Without a kind list, the picker kind is 0 for SupplierPicker entries and 1 otherwise. With a
    // kind list, the chosen item's partnerKind decides, and no item, no query or a negative kind
    // opens nothing.
    int kind = m_entry.has(ReportEntry::SupplierPicker) ? 0 : 1;
    if (cbbtype) {
        const int item = cbbtype->currentIndex();
        kind = m_query && item >= 0 && item < m_query->items.size() ? m_query->items.at(item).partnerKind : -1;
        if (kind < 0)
            return;
    }
    // The current text is handed to the picker as its start, and the picker's returned text
    // replaces the box.
    cbeClient->setText(TDlgCltXz::pickPartner(this, kind, cbeClient->text()));
    cbeClient->setFocus();
}

void ReportFilterPanel::kindChanged(int item)
{
    if (!m_counterpartLabel || !m_query)
        return;
    // value() gives a default KindItem when item is out of range, for example -1.
    const DocumentQueries::KindItem choice = m_query->items.value(item);
    using C = DocumentQueries::Counterpart;
    // Both counterpart boxes are cleared so that a value entered for the previous kind item does
    // not carry over.
    cbeClient->clear();
    cbbDepartment->setCurrentIndex(-1);
    cbbDepartment->setEditText(QString());
    if (choice.counterpart == C::Department)
        fillDepartments();
    m_counterpartLabel->setText(choice.label);
    // The label hides for a None counterpart, and only the box matching the counterpart shows.
    m_counterpartLabel->setVisible(choice.counterpart != C::None);
    m_partnerHolder->setVisible(choice.counterpart == C::Partner);
    cbbDepartment->setVisible(choice.counterpart == C::Department);
}

void ReportFilterPanel::pickGood(QLineEdit* targetBox)
{
    PanelGoodTarget target;
    TDlgGoodXz dlg(this);
    // The header mode hands back one good and closes.
    dlg.setMode(121);
    dlg.setTarget(&target);
    DispFormPos(&dlg, 1);
    dlg.start();
    // The box takes what the picker hands back: nothing when it was closed without a choice.
    targetBox->setText(target.picked ? target.code : QString());
    targetBox->setFocus();
}

void ReportFilterPanel::pickCategory(QLineEdit* target)
{
    // The category tree starts from the box's text, and its answer replaces that text.
    target->setText(TFrmTreeCodeMan::pickCategory(this, target->text()));
    target->setFocus();
}

// ---- reading -------------------------------------------------------------------

void ReportFilterPanel::setPeriod(const QDate& from, const QDate& to)
{
    // Both dates are set but unticked, so periodText() passes them as not given until the operator
    // ticks them.
    if (dtpFromDate) {
        dtpFromDate->setDate(from);
        dtpFromDate->setChecked(false);
    }
    if (dtpToDate) {
        dtpToDate->setDate(to);
        dtpToDate->setChecked(false);
    }
}

QString ReportFilterPanel::periodText() const
{
    // A missing date edit counts as unticked, with a null date.
    return PrintServices::dateRangeText(dtpFromDate && dtpFromDate->isChecked(),
        dtpFromDate ? dtpFromDate->date() : QDate(), dtpToDate && dtpToDate->isChecked(),
        dtpToDate ? dtpToDate->date() : QDate());
}

QString ReportFilterPanel::choiceCaption() const
{
    return m_radio && m_radio->checkedButton() ? m_radio->checkedButton()->text() : QString();
}

int ReportFilterPanel::page() const
{
    return m_pages ? m_pages->currentIndex() : 0;
}

ReportFilter ReportFilterPanel::filter() const
{
    // Later lines overwrite earlier ones. f.client first takes cbeClient, then the department list
    // if one exists, and with a kind list the chosen item's counterpart decides in the end.
    ReportFilter f;
    if (dtpFromDate)
        f.from = dtpFromDate->checkedDate();
    if (dtpToDate)
        f.to = dtpToDate->checkedDate();
    if (cbbDepot)
        f.depot = cbbDepot->currentText();
    if (cbbempName)
        f.employee = cbbempName->currentText();
    if (cbeClient)
        f.client = cbeClient->text();
    if (cbeGoodCode)
        f.goodCode = cbeGoodCode->text();
    if (edtGoodName)
        f.goodName = edtGoodName->text();
    if (cbeType)
        f.category = cbeType->text();
    if (edtSpec)
        f.spec = edtSpec->text();
    if (edtOldcode)
        f.oldCode = edtOldcode->text();
    if (cbbOutDepot)
        f.outDepot = cbbOutDepot->currentText();
    if (cbbDepartment)
        f.client = cbbDepartment->currentText();
    if (cbbtype) {
        // Only the box the kind item shows holds a value.
        f.kind = qMax(0, cbbtype->currentIndex());
        const auto counterpart = m_query && f.kind < m_query->items.size() ? m_query->items.at(f.kind).counterpart
                                                                           : DocumentQueries::Counterpart::None;
        f.client = counterpart == DocumentQueries::Counterpart::Partner ? cbeClient->text()
            : counterpart == DocumentQueries::Counterpart::Department   ? cbbDepartment->currentText()
                                                                        : QString();
    }
    if (cbeGoodCode1)
        f.goodCode1 = cbeGoodCode1->text();
    if (edtGoodName1)
        f.goodName1 = edtGoodName1->text();
    if (cbeType1)
        f.category1 = cbeType1->text();
    if (m_pages)
        f.page = m_pages->currentIndex();
    if (m_radio)
        f.group = qMax(0, m_radio->checkedId());
    // RadioGroup2's id overwrites the kind list's index, so when both exist the radio group
    // decides f.kind.
    if (m_radio2)
        f.kind = qMax(0, m_radio2->checkedId());
    // all is false when the entry has no check box.
    f.all = CheckBox1 && CheckBox1->isChecked();
    return f;
}
