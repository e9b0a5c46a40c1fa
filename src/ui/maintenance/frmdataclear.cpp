#include "frmdataclear.h"

#include "app/appcontext.h"
#include "app/session.h"
#include "app/uiservices.h"
#include "maintenance/clearing.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
TFrmDataClear::PasswordPrompt& dataClearPrompt()
{
    static TFrmDataClear::PasswordPrompt p;
    return p;
}

std::optional<QString> askDataClearPassword(QWidget* parent, const QString& title, const QString& prompt)
{
    if (const TFrmDataClear::PasswordPrompt& p = dataClearPrompt())
        return p(parent, title, prompt);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Password, QString(), &ok);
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
    for (const DataClearing::Box& b : DataClearing::boxes()) {
        auto* box = new QCheckBox(b.caption, b.document ? documents : master);
        box->setObjectName(b.name);
        m_boxes << box;
        if (b.document) {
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
    auto* btnAll = new QPushButton(QStringLiteral("全选"), this);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    auto* btnNone = new QPushButton(QStringLiteral("不选"), this);
    btnNone->setObjectName(QStringLiteral("btnNone"));
    for (QPushButton* b : {btnAll, btnNone}) {
        b->setAutoDefault(false);
        selectRow->addWidget(b);
    }
    selectRow->addStretch(1);
    layout->addLayout(selectRow);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    layout->addWidget(ProgressBar1);

    auto* note = new QLabel(DataClearing::note(), this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    layout->addWidget(note);

    QPushButton* btnOK = nullptr;
    layout->addLayout(UiServices::workButtonRow(this, &btnOK));

    connect(btnOK, &QPushButton::clicked, this, &TFrmDataClear::btnOKClick);
    connect(btnAll, &QPushButton::clicked, this, &TFrmDataClear::btnAllClick);
    connect(btnNone, &QPushButton::clicked, this, &TFrmDataClear::btnNoneClick);
    connect(btnQL, &QPushButton::clicked, this, &TFrmDataClear::btnQLClick);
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

void TFrmDataClear::btnOKClick()
{
    QList<int> ticked;
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->isChecked())
            ticked << i;
    DataClearing(AppContext::current()).clear(ticked);
}

void TFrmDataClear::btnQLClick()
{
    const std::optional<QString> password
        = askDataClearPassword(this, DataClearing::zeroTitle(), DataClearing::zeroPrompt());
    if (!password)
        return;
    ProgressBar1->setRange(0, 10);
    bool shown = false;
    auto progress = [&](int position) {
        if (!shown) {
            // The bar and the hourglass appear once the work starts, after the question.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            ProgressBar1->setVisible(true);
            shown = true;
        }
        ProgressBar1->setValue(position);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    DataClearing(AppContext::current()).zeroStock(*password, progress);
    if (shown) {
        ProgressBar1->setVisible(false);
        QApplication::restoreOverrideCursor();
    }
}
