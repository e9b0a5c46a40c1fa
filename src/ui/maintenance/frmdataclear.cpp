/*
 * Runs the data clearing dialog. It shows one check box per entry of DataClearing::boxes(), split
 * between a documents group and a basic-settings group, plus an administrator-only button that
 * zeroes stock after a password. Each action asks its question on the GUI thread through
 * DataClearing, then hands the deletion to a TaskRunner that owns the progress bar and 取消 button.
 * setWorking disables the buttons and boxes for the length of a run, and reject routes a close
 * through the runner so a running task is cancelled first. The password box can be swapped through
 * setPasswordPrompt and is held in one process-wide static.
 */
#include "frmdataclear.h"

#include "app/appcontext.h"
#include "app/session.h"
#include "app/taskrunner.h"
#include "app/uiservices.h"
#include "maintenance/clearing.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A function-local static, so the prompt exists from first use and is shared by every
// TFrmDataClear; an empty std::function means no replacement is set.
TFrmDataClear::PasswordPrompt& dataClearPrompt()
{
    static TFrmDataClear::PasswordPrompt p;
    return p;
}

std::optional<QString> askDataClearPassword(QWidget* parent, const QString& title, const QString& prompt)
{
    // A set prompt answers alone; the input dialog below is shown only when none was installed.
    if (const TFrmDataClear::PasswordPrompt& p = dataClearPrompt())
        return p(parent, title, prompt);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Password, QString(), &ok);
    // Cancel gives nullopt, while OK with nothing typed returns an empty QString, so the caller
    // can tell the two apart.
    if (!ok)
        return std::nullopt;
    return text;
}
} // namespace

void TFrmDataClear::setPasswordPrompt(const PasswordPrompt& prompt)
{
    dataClearPrompt() = prompt;
}

TFrmDataClear::TFrmDataClear(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmDataClear"));
    setWindowTitle(QStringLiteral("数据清理"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* headRow = new QHBoxLayout;
    auto* head = new QLabel(QStringLiteral("数据清理"), this);
    head->setObjectName(QStringLiteral("lblHead"));
    QFont f = head->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    head->setFont(f);
    headRow->addWidget(head);
    headRow->addStretch(1);
    btnQL = new QPushButton(QStringLiteral("一键库存清零"), this);
    btnQL->setObjectName(QStringLiteral("btnQL"));
    btnQL->setAutoDefault(false);
    // Only hidden for non-administrators; setWorking still toggles its enabled state either way.
    btnQL->setVisible(AppContext::current().who().isAdmin());
    headRow->addWidget(btnQL);
    layout->addLayout(headRow);

    auto* documents = new QGroupBox(QStringLiteral("库存单据"), this);
    documents->setObjectName(QStringLiteral("GroupBox1"));
    auto* master = new QGroupBox(QStringLiteral("基本设置"), this);
    master->setObjectName(QStringLiteral("GroupBox2"));
    auto* docGrid = new QGridLayout(documents);
    auto* masterGrid = new QGridLayout(master);
    int docs = 0, masters = 0;
    // Box order here fixes the index of each box in m_boxes, and btnOKClick passes those indices
    // to clearAsked, so they must follow DataClearing::boxes() one to one.
    for (const DataClearing::Box& b : DataClearing::boxes()) {
        auto* box = new QCheckBox(b.caption, b.document ? documents : master);
        box->setObjectName(b.name);
        m_boxes << box;
        if (b.document) {
            // Documents fill four to a row and settings three to a row; the sixth document box
            // (docs 5) lands at row 1, column 1.
            docGrid->addWidget(box, docs / 4, docs % 4);
            ++docs;
        } else {
            masterGrid->addWidget(box, masters / 3, masters % 3);
            ++masters;
        }
    }
    layout->addWidget(documents);
    layout->addWidget(master);

    auto* selectRow = new QHBoxLayout;
    btnAll = new QPushButton(QStringLiteral("全选"), this);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnNone = new QPushButton(QStringLiteral("不选"), this);
    btnNone->setObjectName(QStringLiteral("btnNone"));
    for (QPushButton* b : {btnAll, btnNone}) {
        b->setAutoDefault(false);
        selectRow->addWidget(b);
    }
    selectRow->addStretch(1);
    layout->addLayout(selectRow);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* busyRow = new QHBoxLayout;
    busyRow->addWidget(ProgressBar1, 1);
    busyRow->addWidget(btnCancel);
    layout->addLayout(busyRow);
    // Hides the bar and 取消 until work runs.
    m_runner = new TaskRunner(this, ProgressBar1, btnCancel);

    auto* note = new QLabel(DataClearing::note(), this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    layout->addWidget(note);

    layout->addLayout(UiServices::workButtonRow(this, &btnOK));

    connect(btnOK, &QPushButton::clicked, this, &TFrmDataClear::btnOKClick);
    connect(btnAll, &QPushButton::clicked, this, &TFrmDataClear::btnAllClick);
    connect(btnNone, &QPushButton::clicked, this, &TFrmDataClear::btnNoneClick);
    connect(btnQL, &QPushButton::clicked, this, &TFrmDataClear::btnQLClick);
    // Pins the dialog to its layout's size hint, matching the fixed-size window flag set above.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmDataClear::btnAllClick()
{
    for (QCheckBox* b : m_boxes)
        b->setChecked(true);
}

void TFrmDataClear::btnNoneClick()
{
    for (QCheckBox* b : m_boxes)
        b->setChecked(false);
}

bool TFrmDataClear::busy() const
{
    return m_runner->busy();
}

void TFrmDataClear::reject()
{
    // A cancel before the commit ends the run at once; a commit in progress
    // finishes first and the window stays until it has.
    if (m_runner->busy()) {
        m_runner->cancel();
        if (m_runner->busy())
            return;
    }
    QDialog::reject();
}

void TFrmDataClear::setWorking(bool working)
{
    // btnCancel is left out so the run can still be cancelled while everything else is locked.
    for (QWidget* w : std::initializer_list<QWidget*> {btnOK, btnQL, btnAll, btnNone})
        w->setEnabled(!working);
    for (QCheckBox* b : m_boxes)
        b->setEnabled(!working);
}

void TFrmDataClear::btnOKClick()
{
    if (m_runner->busy())
        return;
    // Positions of the ticked boxes, copied by value into the worker's lambda so the worker gets
    // the selection without touching the widgets.
    QList<int> ticked;
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->isChecked())
            ticked << i;
    // The question here; the deletion on a worker, which cannot ask.
    if (DataClearing(AppContext::current()).askClear() != ServiceResult::Done)
        return;
    // After run returns, self is null if the dialog was deleted meanwhile, and setWorking(false)
    // is then skipped.
    QPointer<TFrmDataClear> self(this);
    setWorking(true);
    m_runner->run([ticked](TaskControl& control) { DataClearing(control.context()).clearAsked(ticked); });
    if (self)
        setWorking(false);
}

void TFrmDataClear::btnQLClick()
{
    if (m_runner->busy())
        return;
    // The password is asked before askZeroStock receives it; cancelling the box stops here without
    // any question from DataClearing.
    const std::optional<QString> password
        = askDataClearPassword(this, DataClearing::zeroTitle(), DataClearing::zeroPrompt());
    if (!password)
        return;
    if (DataClearing(AppContext::current()).askZeroStock(*password) != ServiceResult::Done)
        return;
    QPointer<TFrmDataClear> self(this);
    setWorking(true);
    // The bar shows the statements done, of ten.
    m_runner->run([](TaskControl& control) {
        // For example, a report of 4 sets the bar to 4 of 10.
        DataClearing(control.context()).zeroStockAsked([&control](int position) { control.setProgress(position, 10); });
    });
    if (self)
        setWorking(false);
}
