/*
 * Lets the operator pick a folder. A combo of the machine's drives roots a tree that lists folders
 * only, and a label below holds the path that is finally returned. Changing the drive re-roots the
 * tree and resets the label to the drive root. Moving the tree's current item overwrites the label
 * with that folder's path. choose builds the dialog, calls setStart and runs it, unless a hook
 * installed through setHook answers instead.
 */
#include "dlgselectpath.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// When set, choose returns the hook's answer and builds no dialog; an empty function brings the
// real dialog back.
TDlgSelectPath::Hook g_selectPathHook;

// The drive (root) a path lies on; the first drive when it names none.
QString spDriveOf(const QString& path)
{
    // cleanPath of the absolute path turns a relative or dotted start into a full path, so the
    // prefix test below compares like with like; an empty start resolves to the working directory.
    const QString abs = QDir::cleanPath(QDir(path).absolutePath());
    for (const QFileInfo& d : QDir::drives())
        if (abs.startsWith(d.absolutePath(), Qt::CaseInsensitive))
            return d.absolutePath();
    // With no drive matching, the first listed drive is used, or the filesystem root when the list
    // is empty.
    return QDir::drives().isEmpty() ? QDir::rootPath() : QDir::drives().first().absolutePath();
}
} // namespace

TDlgSelectPath::TDlgSelectPath(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgSelectPath"));
    setWindowTitle(QStringLiteral("选择文件路径"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* driveLabel = new QLabel(QStringLiteral("驱动器:"), this);
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    // The display text is upper-cased but the item data keeps the path as reported, and both
    // driveChanged and setStart look items up by that data.
    for (const QFileInfo& d : QDir::drives())
        DriveComboBox1->addItem(d.absolutePath().toUpper(), d.absolutePath());
    driveLabel->setBuddy(DriveComboBox1);
    top->addWidget(driveLabel);
    top->addWidget(DriveComboBox1, 1);
    layout->addLayout(top);

    m_model = new QFileSystemModel(this);
    // Only folders and drives are listed, so the label can never come to hold a file.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(m_model);
    // Every column after the name (size, type, date) is hidden, leaving a plain folder tree.
    for (int c = 1; c < m_model->columnCount(); ++c)
        DirectoryListBox1->hideColumn(c);
    DirectoryListBox1->header()->hide();
    layout->addWidget(DirectoryListBox1, 1);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("路径名："), this));
    lblPath = new QLabel(this);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    lblPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pathRow->addWidget(lblPath, 1);
    layout->addLayout(pathRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, &TDlgSelectPath::driveChanged);
    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
        &TDlgSelectPath::folderSelected);
    resize(420, 460);
    // The combo took its first item before the signal was connected, so the tree is rooted here by
    // hand; with no drives the index is -1 and driveChanged falls back to the root path.
    driveChanged(DriveComboBox1->currentIndex());
}

void TDlgSelectPath::driveChanged(int index)
{
    const QString drive = index >= 0 ? DriveComboBox1->itemData(index).toString() : QDir::rootPath();
    DirectoryListBox1->setRootIndex(m_model->index(drive));
    lblPath->setText(QDir::toNativeSeparators(drive));
}

void TDlgSelectPath::folderSelected()
{
    const QModelIndex i = DirectoryListBox1->currentIndex();
    if (i.isValid())
        lblPath->setText(QDir::toNativeSeparators(m_model->filePath(i)));
}

// setCurrentIndex fires driveChanged, which resets the label to the drive root, so the folder
// steps must come after it; when the drive is already current no signal fires and the label is
// left as it was.
void TDlgSelectPath::setStart(const QString& start)
{
    const int d = DriveComboBox1->findData(spDriveOf(start));
    if (d >= 0)
        DriveComboBox1->setCurrentIndex(d);
    if (!start.isEmpty() && QFileInfo(start).isDir()) {
        // Setting the current item fires folderSelected, but the label is also set directly so it
        // shows the folder even when the model's index for it is not valid.
        const QModelIndex i = m_model->index(QDir(start).absolutePath());
        DirectoryListBox1->setCurrentIndex(i);
        DirectoryListBox1->scrollTo(i);
        DirectoryListBox1->expand(i);
        lblPath->setText(QDir::toNativeSeparators(QDir(start).absolutePath()));
    }
}

QString TDlgSelectPath::selectedPath() const
{
    // The label is the only source of the result: until a folder is picked it holds the drive
    // root, so 确定 with no pick returns the drive.
    return lblPath->text();
}

std::optional<QString> TDlgSelectPath::choose(QWidget* parent, const QString& start)
{
    if (g_selectPathHook) {
        const std::optional<QString> a = g_selectPathHook(start);
        // The hook's answer is trimmed like the dialog's, so callers see the same shape either
        // way; nullopt stands for a cancel.
        return a ? std::optional<QString>(a->trimmed()) : std::nullopt;
    }
    TDlgSelectPath dlg(parent);
    dlg.setStart(start);
    // Any close but 确定, the title-bar close button included, gives nullopt.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.selectedPath().trimmed();
}

void TDlgSelectPath::setHook(const Hook& hook)
{
    g_selectPathHook = hook;
}
