#include "frmempman.h"

#include "app/appcontext.h"
#include "app/dispformpos.h"
#include "app/messenger.h"
#include "data/datagrid.h"
#include "data/gridservices.h"
#include "frmempedit.h"
#include "gridrecords.h"
#include "masterdata/employeeservice.h"
#include "printservices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QList<GridColumnDef> empManColumns()
{
    QList<GridColumnDef> out;
    for (const GridColumnSeed& s : EmployeeService::gridColumns()) {
        GridColumnDef d;
        d.fieldName = s.field;
        d.caption = s.caption;
        d.width = s.width;
        d.visible = s.visible;
        d.footerType = s.footerType;
        d.footerValue = s.footerValue;
        d.alignment = s.alignment;
        out << d;
    }
    return out;
}
} // namespace

TfrmEmpMan::TfrmEmpMan(QWidget* parent)
    : QWidget(parent)
    , m_grid(new DataGrid(this))
    , m_combo(new QComboBox(this))
    , m_edit(new QLineEdit(this))
    , m_choice(new QComboBox(this))
    , m_left(new QCheckBox(QStringLiteral("包含已离职"), this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("TfrmEmpMan"));
    setWindowTitle(QStringLiteral("员工资料管理"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Keys that also mean something in the search boxes act on the grid only.
    auto act = [&](const char* name, const char* text, const QKeySequence& key, QWidget* scope, auto slot) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            scope->addAction(a);
        }
        connect(a, &QAction::triggered, this, slot);
        bar->addAction(a);
        return a;
    };
    act("tbNew", "新增", QKeySequence(QStringLiteral("Ctrl+A")), this, [this] { tbNewClick(); });
    act("tbEdit", "修改", QKeySequence(QStringLiteral("Ctrl+E")), this, [this] { tbEditClick(); });
    act("tbDel", "删除", QKeySequence(Qt::Key_Delete), m_grid, [this] { tbDelClick(); });
    bar->addSeparator();
    QAction* first = act("tbFirst", "首项", QKeySequence(Qt::Key_Home), m_grid, [this] { setCurrentRow(0); });
    QAction* prior
        = act("tbPrior", "前项", QKeySequence(Qt::Key_PageUp), m_grid, [this] { setCurrentRow(currentRow() - 1); });
    QAction* next
        = act("tbNext", "后项", QKeySequence(Qt::Key_PageDown), m_grid, [this] { setCurrentRow(currentRow() + 1); });
    QAction* last = act("tbLast", "末项", QKeySequence(Qt::Key_End), m_grid, [this] { setCurrentRow(rowCount() - 1); });
    bar->addSeparator();
    QAction* print = act("tbPrint", "打印", QKeySequence(), this, [this] { tbPrintClick(); });
    act("tbSet", "设置", QKeySequence(), this, [this] { tbSetClick(); });
    QAction* exportAction = act("tbExport", "导出", QKeySequence(), this, [this] { tbExportClick(); });
    setNavigationActions(first, prior, next, last, {print, exportAction});
    bar->addSeparator();
    act("tbExit", "退出", QKeySequence(), this, [this] { close(); });

    m_combo->setObjectName(QStringLiteral("ComboBox1"));
    m_combo->addItems({QStringLiteral("编  号"), QStringLiteral("姓  名"), QStringLiteral("性  别"),
        QStringLiteral("部  门"), QStringLiteral("职  务"), QStringLiteral("备  注")});
    m_combo->setCurrentIndex(EmployeeService::ByName);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_choice->setObjectName(QStringLiteral("ComboBox2"));
    m_choice->setMinimumWidth(120);
    m_choice->hide();
    m_choice->installEventFilter(this);
    m_left->setObjectName(QStringLiteral("CheckBox1"));
    auto* find = new QToolButton(this);
    find->setObjectName(QStringLiteral("SpeedButton1"));
    find->setText(QStringLiteral("查询"));
    connect(find, &QToolButton::clicked, this, &TfrmEmpMan::search);
    connect(m_edit, &QLineEdit::returnPressed, this, &TfrmEmpMan::search);
    connect(m_combo, &QComboBox::currentIndexChanged, this, &TfrmEmpMan::searchTypeChanged);
    connect(m_left, &QCheckBox::toggled, this, &TfrmEmpMan::search);
    auto* searchBar = new QHBoxLayout;
    searchBar->addWidget(new QLabel(QStringLiteral("查询类型："), this));
    searchBar->addWidget(m_combo);
    searchBar->addWidget(new QLabel(QStringLiteral("查询内容："), this));
    searchBar->addWidget(m_edit, 1);
    searchBar->addWidget(m_choice, 1);
    searchBar->addWidget(find);
    searchBar->addWidget(m_left);

    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setRowSelect(true);
    m_grid->setSortPairing(DataGrid::UpIsAscending);
    // Employees who have left: red on the button face.
    m_grid->setRowColorHook([this](int row, QColor& text, QColor& background) {
        if (m_grid->value(row, QStringLiteral("F_Flag")).toInt() != 0) {
            text = Qt::red;
            background = palette().color(QPalette::Button);
        }
    });
    connect(m_grid->view(), &QTableView::doubleClicked, this, &TfrmEmpMan::tbEditClick);
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { updateNavigation(); });
    m_count->setObjectName(QStringLiteral("lblCount"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(bar);
    layout->addLayout(searchBar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_count);
    resize(860, 520);

    m_grid->setColumns(empManColumns());
    GridServices::loadLayout(m_grid, EmployeeService::gridKey());
    m_menu = GridServices::installGridMenu(m_grid, EmployeeService::gridKey());
    search();
}

void TfrmEmpMan::searchTypeChanged(int item)
{
    const bool dropDown = EmployeeService::usesDropDown(item);
    {
        const QSignalBlocker block(m_choice);
        m_choice->clear();
        if (dropDown)
            m_choice->addItems(EmployeeService::searchChoices(AppContext::current(), item));
        m_choice->setCurrentIndex(-1);
    }
    m_edit->clear();
    m_choice->setVisible(dropDown);
    m_edit->setVisible(!dropDown);
}

void TfrmEmpMan::search()
{
    const int item = m_combo->currentIndex();
    const QString value = EmployeeService::usesDropDown(item) ? m_choice->currentText() : m_edit->text();
    SqlParams p;
    const QString sql = EmployeeService::listSql(item, value, m_left->isChecked(), p);
    m_grid->openQuery(sql, p);
    m_grid->fetchAll(); // the count is shown at once
    if (rowCount() > 0)
        setCurrentRow(0);
    updateNavigation();
    updateCount();
}

QString TfrmEmpMan::countText() const
{
    return QStringLiteral("记录数：") + QString::number(m_grid->rowCount());
}

void TfrmEmpMan::updateCount()
{
    m_count->setText(countText());
    emit countChanged(countText());
}

void TfrmEmpMan::tbNewClick()
{
    TfrmEmpEdit w(TfrmEmpEdit::New, this, this);
    DispFormPos(&w, 1);
    w.exec();
}

void TfrmEmpMan::tbEditClick()
{
    if (rowCount() == 0 || currentRow() < 0) {
        ShowMess(EmployeeService::emptyListText(), Messenger::Error);
        return;
    }
    TfrmEmpEdit w(TfrmEmpEdit::Edit, this, this);
    DispFormPos(&w, 1);
    w.exec();
}

void TfrmEmpMan::tbDelClick()
{
    const int row = currentRow();
    if (rowCount() == 0 || row < 0)
        return;
    const QSqlRecord r = recordAt(row);
    if (ShowMess(EmployeeService::deleteQuestion(r.value(QStringLiteral("F_Name")).toString()), Messenger::Question)
        != Messenger::Yes)
        return;
    if (EmployeeService::remove(AppContext::current(), r.value(QStringLiteral("F_ID")).toLongLong())
        != ServiceResult::Done)
        return; // the refusal or failure has been shown
    search();
    setCurrentRow(qMin(row, rowCount() - 1));
}

void TfrmEmpMan::saveLayout()
{
    GridServices::saveLayoutAsked(m_grid, EmployeeService::gridKey());
}

void TfrmEmpMan::tbPrintClick()
{
    if (rowCount() > 0)
        PrintServices::reportPrint(EmployeeService::templateName(), GridRecords::dataSet(m_grid),
            PrintServices::dataModuleValueSource(AppContext::current()));
}

void TfrmEmpMan::tbSetClick()
{
    PrintServices::reportDesign(EmployeeService::templateName(), GridRecords::dataSet(m_grid),
        PrintServices::dataModuleValueSource(AppContext::current()));
}

void TfrmEmpMan::tbExportClick()
{
    if (rowCount() > 0)
        GridServices::exportGrid(m_grid, QStringLiteral("员工资料"), 1, this);
}

bool TfrmEmpMan::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_choice && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            search();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmEmpMan::showEvent(QShowEvent* event)
{
    // The list was filled when the window was made, before anyone listened.
    if (!event->spontaneous())
        updateCount();
    QWidget::showEvent(event);
}

void TfrmEmpMan::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
