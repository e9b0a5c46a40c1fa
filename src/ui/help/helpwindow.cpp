/*
 * Shows the HTML user guide in one shared window, reached through instance() and opened with
 * openGuide. load reads the index page and every existing chapter it links, and cuts each page
 * into an intro section plus one section per anchored h2 heading. The contents tree is built from
 * these sections, and search scans their plain text. showTopic displays a page#anchor and keeps
 * the tree selection in step, and openResult adds highlight to select the searched word. The
 * loaded guide stays between calls and is reloaded only when the guide folder changes.
 */
#include "helpwindow.h"

#include "app/appicons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// QPointer clears itself when the window is destroyed, so instance() returns null instead of a
// dangling pointer.
QPointer<THelpWindow> g_help;

// Sets *ok to whether the file opened, and returns its bytes decoded as UTF-8 or an empty string
// on failure.
QString readUtf8(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(f.readAll()) : QString();
}

// Strips the tags and collapses whitespace runs to single spaces; search matches against this
// text.
QString plainText(const QString& html)
{
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(AppIcons::icon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}
} // namespace

THelpWindow::THelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TFrmHelp"));
    setWindowTitle(QStringLiteral("Kelmora仓库管理软件 使用帮助"));
    setWindowIcon(AppIcons::icon(QStringLiteral("help-contents")));

    m_back = toolButton(this, "tbBack", QStringLiteral("后退"), QStringLiteral("go-previous"));
    m_forward = toolButton(this, "tbForward", QStringLiteral("前进"), QStringLiteral("go-next"));
    m_home = toolButton(this, "tbHome", QStringLiteral("目录"), QStringLiteral("help-contents"));
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("edtSearch"));
    m_searchEdit->setPlaceholderText(QStringLiteral("输入要查找的文字"));
    m_searchEdit->setClearButtonEnabled(true);
    QToolButton* find = toolButton(this, "tbSearch", QStringLiteral("查找"), QStringLiteral("edit-find"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(m_home);
    bar->addSpacing(16);
    bar->addWidget(new QLabel(QStringLiteral("查找："), this));
    bar->addWidget(m_searchEdit, 1);
    bar->addWidget(find);

    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(QStringLiteral("tvContents"));
    m_contents->setHeaderHidden(true);
    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("lbResults"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabNav"));
    m_tabs->addTab(m_contents, QStringLiteral("目录"));
    m_tabs->addTab(m_results, QStringLiteral("搜索"));

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("tbPage"));
    m_browser->setOpenExternalLinks(true);

    auto* split = new QSplitter(this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->addWidget(m_tabs);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 740});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    // Back and Forward start disabled and then follow the browser's history signals.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    // The home button always asks for index.html, whatever file name load was given. If the folder
    // has no such file, showTopic returns false and nothing changes.
    connect(m_home, &QToolButton::clicked, this, [this] { showTopic(QStringLiteral("index.html")); });
    // A search switches to the results tab and opens the first hit at once, if there is one.
    auto runSearch = [this] {
        search(m_searchEdit->text());
        m_tabs->setCurrentWidget(m_results);
        if (m_results->count() > 0) {
            m_results->setCurrentRow(0);
            openResult(0);
        }
    };
    connect(m_searchEdit, &QLineEdit::returnPressed, this, runSearch);
    connect(find, &QToolButton::clicked, this, runSearch);
    connect(m_results, &QListWidget::itemActivated, this,
        [this](QListWidgetItem* item) { openResult(m_results->row(item)); });
    // Both click and activation open an item, so a single click or Enter works.
    connect(m_results, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { openResult(m_results->row(item)); });
    connect(m_contents, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item) { showTopic(item->data(0, Qt::UserRole).toString()); });
    connect(m_contents, &QTreeWidget::itemActivated, this,
        [this](QTreeWidgetItem* item) { showTopic(item->data(0, Qt::UserRole).toString()); });
    resize(1100, 700);
}

// A page that cannot be read keeps only its file name, with an empty title and no sections.
// Otherwise the title is the first h1 as plain text, or the file name when there is none.
THelpWindow::Page THelpWindow::readPage(const QString& path, const QString& file)
{
    Page page;
    page.file = file;
    bool ok = false;
    const QString html = readUtf8(path, &ok);
    if (!ok)
        return page;
    static const QRegularExpression title(
        QStringLiteral("<h1[^>]*>(.*?)</h1>"), QRegularExpression::DotMatchesEverythingOption);
    page.title = plainText(title.match(html).captured(1));
    if (page.title.isEmpty())
        page.title = file;
    // Sections are the h2 headings with an anchor around their text:
    // <h2><a id="x" name="x">title</a></h2> (the anchor holds text, so the view scrolls to the heading).
    static const QRegularExpression heading(
        QStringLiteral("<h2[^>]*>\\s*<a [^>]*name=\"([^\"]+)\"[^>]*>(.*?)</a>(.*?)</h2>"),
        QRegularExpression::DotMatchesEverythingOption);
    // The intro runs from the body tag to the first anchored h2, or to the end of the page when
    // there is none. With no body tag, indexOf gives -1 and qMax starts the intro at 0.
    qsizetype introEnd = html.size();
    QList<QRegularExpressionMatch> heads;
    for (auto it = heading.globalMatch(html); it.hasNext();)
        heads << it.next();
    if (!heads.isEmpty())
        introEnd = heads.first().capturedStart();
    static const QRegularExpression body(QStringLiteral("<body[^>]*>"));
    const qsizetype bodyStart = qMax<qsizetype>(0, html.indexOf(body));
    // Topics take the page#anchor form. For a.html with anchors x and y, the sections are a.html,
    // a.html#x and a.html#y, each holding the text up to the next heading.
    page.sections << Section {file, page.title, plainText(html.mid(bodyStart, introEnd - bodyStart))};
    for (int i = 0; i < heads.size(); ++i) {
        const qsizetype end = i + 1 < heads.size() ? heads[i + 1].capturedStart() : html.size();
        const QRegularExpressionMatch& m = heads[i];
        // The section title joins the anchor's text with anything that follows the anchor inside
        // the heading.
        page.sections << Section {file + QLatin1Char('#') + m.captured(1), plainText(m.captured(2) + m.captured(3)),
            plainText(html.mid(m.capturedStart(), end - m.capturedStart()))};
    }
    return page;
}

// When the index cannot be read, returns false and leaves the loaded guide as it was; otherwise
// replaces every page.
bool THelpWindow::load(const QString& indexFile)
{
    const QFileInfo index(indexFile);
    bool ok = false;
    const QString html = readUtf8(index.absoluteFilePath(), &ok);
    if (!ok)
        return false;
    m_folder = index.absolutePath();
    m_pages.clear();
    m_pages << readPage(index.absoluteFilePath(), index.fileName());
    // The chapters in the order the first page links them.
    static const QRegularExpression link(QStringLiteral("href=\"([A-Za-z0-9_-]+\\.html)[\"#]"));
    QStringList files;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QString file = it.next().captured(1);
        if (file != index.fileName() && !files.contains(file) && QFileInfo::exists(QDir(m_folder).filePath(file)))
            files << file;
    }
    for (const QString& file : files)
        m_pages << readPage(QDir(m_folder).filePath(file), file);
    buildContents();
    // Relative images and links in the pages resolve against the guide folder.
    m_browser->setSearchPaths({m_folder});
    return true;
}

void THelpWindow::buildContents()
{
    m_contents->clear();
    for (const Page& page : m_pages) {
        auto* top = new QTreeWidgetItem(m_contents, {page.title});
        top->setData(0, Qt::UserRole, page.file);
        // Section 0 is the page intro, already represented by the top item that points to the
        // file, so the children start at 1.
        for (qsizetype i = 1; i < page.sections.size(); ++i) {
            auto* item = new QTreeWidgetItem(top, {page.sections[i].title});
            item->setData(0, Qt::UserRole, page.sections[i].topic);
        }
    }
}

// The topic splits at its first #. Returns false before anything is loaded, for an empty file
// part, or for a missing file; openGuide then tries the index page.
bool THelpWindow::showTopic(const QString& topic)
{
    const QString file = topic.section(QLatin1Char('#'), 0, 0);
    const QString anchor = topic.section(QLatin1Char('#'), 1);
    const QString path = QDir(m_folder).filePath(file);
    if (m_folder.isEmpty() || file.isEmpty() || !QFileInfo::exists(path))
        return false;
    QUrl url = QUrl::fromLocalFile(path);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    if (m_browser->source() == url && !anchor.isEmpty())
        m_browser->scrollToAnchor(anchor); // the same place again: setSource would not move
    else
        m_browser->setSource(url);
    // The contents follow the page shown.
    const QList<QTreeWidgetItem*> found = m_contents->findItems(QString(), Qt::MatchContains | Qt::MatchRecursive);
    for (QTreeWidgetItem* item : found)
        if (item->data(0, Qt::UserRole).toString() == topic) {
            m_contents->setCurrentItem(item);
            break;
        }
    return true;
}

// Rebuilds the page#anchor form from the browser's source using only the file name; without a
// fragment the result is the bare file name.
QString THelpWindow::currentTopic() const
{
    const QUrl url = m_browser->source();
    const QString file = QFileInfo(url.toLocalFile()).fileName();
    return url.hasFragment() ? file + QLatin1Char('#') + url.fragment() : file;
}

// Stores the trimmed word for highlight, then lists every section whose plain text contains it,
// ignoring case. An empty word lists nothing. The not-found line carries no topic, so openResult
// ignores it.
QStringList THelpWindow::search(const QString& word)
{
    m_results->clear();
    m_lastWord = word.trimmed();
    QStringList topics;
    if (m_lastWord.isEmpty())
        return topics;
    for (const Page& page : m_pages)
        for (const Section& s : page.sections) {
            if (!s.text.contains(m_lastWord, Qt::CaseInsensitive))
                continue;
            // Intro sections are labelled by the page title alone, the others by page title and
            // section title.
            const QString label = s.topic == page.file ? page.title : page.title + QStringLiteral(" › ") + s.title;
            auto* item = new QListWidgetItem(label, m_results);
            item->setData(Qt::UserRole, s.topic);
            topics << s.topic;
        }
    if (topics.isEmpty())
        new QListWidgetItem(QStringLiteral("没有找到“%1”。").arg(m_lastWord), m_results);
    return topics;
}

void THelpWindow::openResult(int row)
{
    // A row outside the list gives a null item and an empty topic, so nothing opens.
    QListWidgetItem* item = m_results->item(row);
    const QString topic = item ? item->data(Qt::UserRole).toString() : QString();
    if (topic.isEmpty() || !showTopic(topic))
        return;
    highlight(topic.section(QLatin1Char('#'), 1), m_lastWord);
}

// Selects the word's first place in the section, so the eye finds it.
void THelpWindow::highlight(const QString& anchor, const QString& word)
{
    QTextDocument* doc = m_browser->document();
    QTextCursor from(doc);
    // Returns the position of the text fragment that carries the anchor name, or 0 when none does,
    // so the search then starts at the top of the page.
    auto anchorAt = [doc](const QString& name) -> int {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().anchorNames().contains(name))
                    return it.fragment().position();
        return 0;
    };
    if (!anchor.isEmpty())
        from.setPosition(anchorAt(anchor));
    // find without flags ignores case, as search did when it chose the section. Only the first hit
    // from the anchor onward is selected.
    const QTextCursor hit = doc->find(word, from);
    if (!hit.isNull()) {
        m_browser->setTextCursor(hit);
        m_browser->ensureCursorVisible();
    }
}

// Null until openGuide first creates the window, and null again after the window is destroyed.
THelpWindow* THelpWindow::instance()
{
    return g_help;
}

// Creates the window on first use, and reloads it only when indexFile lies in a different folder
// from the loaded guide. When the topic cannot be shown, it falls back to the index page. Returns
// false when the index file is missing or neither page can be shown.
bool THelpWindow::openGuide(const QString& indexFile, const QString& topic, QWidget* parent)
{
    if (indexFile.isEmpty() || !QFileInfo::exists(indexFile))
        return false;
    if (!g_help)
        g_help = new THelpWindow(parent);
    if (QFileInfo(indexFile).absolutePath() != g_help->folder() && !g_help->load(indexFile))
        return false;
    if (!g_help->showTopic(topic) && !g_help->showTopic(QFileInfo(indexFile).fileName()))
        return false;
    // Over a modal dialog the guide must take input too, so it is modal while one runs.
    QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted = modal && modal != g_help ? Qt::ApplicationModal : Qt::NonModal;
    // A modality change on a visible window takes effect only once the window is shown again, so
    // it is hidden first and the show below applies the new modality.
    if (g_help->windowModality() != wanted) {
        g_help->hide();
        g_help->setWindowModality(wanted);
    }
    g_help->show();
    g_help->raise();
    g_help->activateWindow();
    return true;
}
