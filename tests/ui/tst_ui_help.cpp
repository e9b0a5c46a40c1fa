// kelmora-test: pg
// The user guide inside the program: the help window, its contents, search and
// history, F1 in every window, and the message when the guide cannot be read.
#include "app/actions.h"
#include "app/frmmain.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/windowregistry.h"
#include "data/datamodule.h"
#include "help/helptopics.h"
#include "help/helpwindow.h"
#include "support/modalwatcher.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/uicontext.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace {
QString guideDir()
{
    // cleanPath collapses the two ".." steps after the test data directory, so the guide folder is
    // a plain absolute path to the resources/help pages.
    return QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/help"));
}

QString readPage(const QString& file)
{
    // A file that is absent or cannot be opened gives an empty string. An empty file gives one
    // too, so guideHas treats both cases the same as a missing page.
    QFile f(QDir(guideDir()).filePath(file));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The page holds the anchor the topic names (as the help window and a browser both find it).
bool guideHas(const QString& topic)
{
    // The topic is split at its first '#'. For example, "reports.html#r601" gives the page
    // "reports.html" and the anchor "r601". A topic without '#' uses the whole string as the page
    // and leaves the anchor empty.
    const QString page = readPage(topic.section(QLatin1Char('#'), 0, 0));
    const QString anchor = topic.section(QLatin1Char('#'), 1);
    if (page.isEmpty())
        return false;
    // A bare page passes as soon as it reads non-empty. With an anchor, both the name= and the id=
    // forms must appear with exactly that quoted value, so "r60" does not match inside
    // name="r601".
    return anchor.isEmpty()
        || (page.contains(QStringLiteral("name=\"%1\"").arg(anchor))
            && page.contains(QStringLiteral("id=\"%1\"").arg(anchor)));
}

} // namespace

// Every test shares one database, session and main window, all built once in initTestCase. init
// and cleanup reset the messenger, the open children and the help window around each test
// function.
class TestHelp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void everyActionHasSection_data();
    void everyActionHasSection();
    void everyTopicInGuide();
    void f1InEveryMdiWindow_data();
    void f1InEveryMdiWindow();
    void f1InMainWindow();
    void f1InModalDialog();
    void helpActionOpensOwnWindow();
    void anchorScrollsToSection();
    void contentsListChapters();
    void search_data();
    void search();
    void searchResultHighlightsWord();
    void backAndForward();
    void missingGuide();
    void builtInCopyHoldsEveryPage();

private:
    // instance() is null until the help window has first been created, which is why init, cleanup
    // and several checks test help() before using it.
    THelpWindow* help() const { return THelpWindow::instance(); }
    QMdiSubWindow* openThroughMain(int code);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TFrmMain> m_main;
    // A new messenger is made for each test in init. The tests read what was shown through its
    // texts(), count() and lastKind().
    std::unique_ptr<ScriptedMessenger> m_messenger;
};

void TestHelp::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(true);
    KELMORA_REQUIRE_DB(*m_db);
    buildAppContext(*m_db);
    QVERIFY(m_db->dataModule().connectFromConfig(m_db->configPath()));
    // loadSession is given testContext(), which buildAppContext set up from this database, so this
    // step has to come after both the context and the connection.
    QVERIFY(LoginService::loadSession(testContext(), QStringLiteral("000"), Session::current()));
    // The help folder points at the source guide, so help opens the real pages. cleanup sets it
    // back after the tests that change it.
    TFrmMain::setHelpFolder(guideDir());
    // Help must never fall back to an outside browser.
    TFrmMain::setUrlOpener([](const QUrl& url) {
        qWarning() << "outside browser asked for" << url;
        return false;
    });
    m_main = std::make_unique<TFrmMain>();
    m_main->applySession();
    m_main->setGeometry(40, 40, 1200, 700);
    m_main->show();
    // The main window is made active and waited on until exposed, so the F1 key clicks in later
    // tests reach a shown window.
    QApplication::setActiveWindow(m_main.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TestHelp::cleanupTestCase()
{
    // m_main is null if a QVERIFY in initTestCase returned before the window was created.
    if (m_main) {
        m_main->closeAllChildren();
        m_main.reset();
    }
    // The static help folder and URL opener on TFrmMain are cleared, so they do not outlast this
    // test object. The database goes last, after the window that uses it.
    TFrmMain::setHelpFolder(QString());
    TFrmMain::setUrlOpener({});
    m_db.reset();
}

void TestHelp::init()
{
    m_messenger = std::make_unique<ScriptedMessenger>();
    // The messenger answers No to any question a test did not expect.
    m_messenger->setDefaultAnswer(Messenger::No);
    if (help())
        help()->close();
}

void TestHelp::cleanup()
{
    // The default answer changes to Yes before the children close, so any question raised while
    // they close is answered Yes.
    m_messenger->setDefaultAnswer(Messenger::Yes);
    m_main->closeAllChildren();
    // Pending deleteLater calls run here, so closed windows are destroyed before the next test
    // counts sub-windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (help())
        help()->close();
    // missingGuide and builtInCopyHoldsEveryPage change the help folder; this puts the source
    // guide back.
    TFrmMain::setHelpFolder(guideDir());
    m_messenger.reset();
}

// The main window's action is triggered, and a sub-window is returned only when exactly one is
// open. None opened or an extra one left over both give nullptr, which callers reject. This relies
// on cleanup closing every child.
QMdiSubWindow* TestHelp::openThroughMain(int code)
{
    m_main->action(code)->trigger();
    const QList<QMdiSubWindow*> subs = m_main->mdiArea()->subWindowList();
    return subs.size() == 1 ? subs.first() : nullptr;
}

void TestHelp::everyActionHasSection_data()
{
    QTest::addColumn<int>("code");
    // There is one row per action, named by its code and caption, so a failing row says which
    // action lacks a section.
    for (const ActionInfo& a : Actions::all())
        QTest::addRow("%d %s", a.code, qPrintable(a.caption)) << a.code;
}

void TestHelp::everyActionHasSection()
{
    QFETCH(int, code);
    const QString topic = HelpTopics::forAction(code);
    // The topic must name a section. A bare "reports.html" fails here even if the page exists.
    QVERIFY2(topic.contains(QLatin1Char('#')), qPrintable(topic));
    QVERIFY2(guideHas(topic), qPrintable(topic));
}

void TestHelp::everyTopicInGuide()
{
    // Every missing topic is collected and reported at once instead of stopping at the first one.
    QStringList missing;
    for (const QString& topic : HelpTopics::allTopics())
        if (!guideHas(topic))
            missing << topic;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

void TestHelp::f1InEveryMdiWindow_data()
{
    QTest::addColumn<int>("code");
    const QList<int> codes = WindowRegistry::mdiActions();
    // The guard keeps an empty registry from giving a data table with no rows, which would pass
    // without testing anything.
    QVERIFY(codes.size() >= 40);
    for (int code : codes)
        QTest::addRow("%d", code) << code;
}

void TestHelp::f1InEveryMdiWindow()
{
    QFETCH(int, code);
    QMdiSubWindow* sub = openThroughMain(code);
    QVERIFY(sub);
    QWidget* window = sub->widget();
    // The key goes where the operator's focus is, inside the window.
    QWidget* target
        = window->focusWidget() && window->isAncestorOf(window->focusWidget()) ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key_F1);
    QVERIFY(help());
    QVERIFY(help()->isVisible());
    QCOMPARE(help()->currentTopic(), HelpTopics::forAction(code));
    QVERIFY(m_messenger->texts().isEmpty());
    // The window itself is untouched.
    QCOMPARE(m_main->mdiArea()->subWindowList(), QList<QMdiSubWindow*>({sub}));
}

void TestHelp::f1InMainWindow()
{
    // With no child window open, F1 on the main window gives the main window's own topic.
    QTest::keyClick(m_main.get(), Qt::Key_F1);
    QVERIFY(help() && help()->isVisible());
    QCOMPARE(help()->currentTopic(), QStringLiteral("start.html#mainwindow"));

    // The MDI area with a child in front asks about that child.
    QVERIFY(openThroughMain(203));
    // Help is closed first, so the second F1 has to show it again and set the topic anew.
    help()->close();
    QTest::keyClick(m_main->mdiArea(), Qt::Key_F1);
    QCOMPARE(help()->currentTopic(), HelpTopics::forAction(203));
}

void TestHelp::f1InModalDialog()
{
    // A modal dialog blocks the other windows: the guide opened over it must still take input.
    QString topic;
    bool usable = false;
    // For each modal dialog seen, the callback presses F1 in it, records the help topic and
    // whether help can take input, then closes help. The last argument matches only the help
    // window instance.
    ModalWatcher watcher(
        [&](QWidget* dialog) {
            QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(target, Qt::Key_F1);
            if (!help())
                return;
            topic = help()->currentTopic();
            // This passes when no modal widget is active or help itself is the active one. It
            // fails if the dialog is still the active modal widget over a visible help window.
            usable = help()->isVisible()
                && (!QApplication::activeModalWidget() || QApplication::activeModalWidget() == help());
            help()->close();
        },
        0, [](const QWidget* w) { return w == THelpWindow::instance(); });
    m_main->action(109)->trigger();
    QVERIFY(watcher.seen());
    QCOMPARE(topic, HelpTopics::forAction(109));
    QVERIFY(usable);
}

void TestHelp::helpActionOpensOwnWindow()
{
    // The menu action and the tool button must both land on the home topic. The text check proves
    // the first page really loaded, not just that the topic was set.
    m_main->findChild<QAction*>(QStringLiteral("miHelp"))->trigger();
    QVERIFY(help() && help()->isVisible());
    QCOMPARE(help()->currentTopic(), HelpTopics::home());
    QVERIFY(help()->browser()->toPlainText().contains(QStringLiteral("Kelmora仓库管理软件")));
    help()->close();
    m_main->findChild<QToolButton*>(QStringLiteral("ToolButton12"))->click();
    QVERIFY(help()->isVisible());
    QCOMPARE(help()->currentTopic(), HelpTopics::home());
    QCOMPARE(m_messenger->count(), 0);
}

void TestHelp::anchorScrollsToSection()
{
    QVERIFY(m_main->openHelpAt(QStringLiteral("reports.html")));
    // The fixed size keeps section r601 below the first screen. processEvents lets the layout
    // settle before the scroll bar is read.
    help()->resize(900, 500);
    QCoreApplication::processEvents();
    QCOMPARE(help()->browser()->verticalScrollBar()->value(), 0);
    // A section far down the page is brought into view with its heading on top, not just the page opened.
    QVERIFY(help()->showTopic(QStringLiteral("reports.html#r601")));
    QCoreApplication::processEvents();
    QVERIFY(help()->browser()->verticalScrollBar()->value() > 0);
    QCOMPARE(help()->currentTopic(), QStringLiteral("reports.html#r601"));
    // This takes the text block at the top-left of the viewport, so the section heading has to be
    // the first visible line, not merely somewhere on screen.
    const QString top = help()->browser()->cursorForPosition(QPoint(20, 10)).block().text();
    QVERIFY2(top.contains(QStringLiteral("采购进货汇总（601）")), qPrintable(top));
}

void TestHelp::contentsListChapters()
{
    QVERIFY(m_main->openHelpAt(HelpTopics::home()));
    QTreeWidget* tree = help()->contents();
    // Every chapter the first page links, in its order, with its sections below it.
    QStringList pages;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        pages << tree->topLevelItem(i)->data(0, Qt::UserRole).toString();
    QCOMPARE(pages.first(), QStringLiteral("index.html"));
    for (const QString& page : {QStringLiteral("start.html"), QStringLiteral("documents.html"),
             QStringLiteral("reports.html"), QStringLiteral("maintenance.html"), QStringLiteral("faq.html")})
        QVERIFY2(pages.contains(page), qPrintable(page));
    QVERIFY(pages.indexOf(QStringLiteral("start.html")) < pages.indexOf(QStringLiteral("faq.html")));
    // reports.html was verified present above, so indexOf is not -1 here. The int cast suits
    // topLevelItem.
    QTreeWidgetItem* reports = tree->topLevelItem(int(pages.indexOf(QStringLiteral("reports.html"))));
    QTreeWidgetItem* costing = nullptr;
    for (int i = 0; i < reports->childCount(); ++i)
        if (reports->child(i)->data(0, Qt::UserRole).toString() == QLatin1String("reports.html#costing"))
            costing = reports->child(i);
    QVERIFY(costing);
    QCOMPARE(costing->text(0), QStringLiteral("三种计价方式"));
    // Choosing an entry opens its section.
    QVERIFY(QTest::qWaitForWindowExposed(help()));
    reports->setExpanded(true);
    tree->scrollToItem(costing);
    QCoreApplication::processEvents();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(costing).center());
    QCOMPARE(help()->currentTopic(), QStringLiteral("reports.html#costing"));
}

void TestHelp::search_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");
    // An empty expected topic means the word should match no section at all.
    QTest::newRow("option in its section") << "是否支持负库存"
                                           << "start.html#options";
    QTest::newRow("costing method") << "移动加权平均"
                                    << "reports.html#costing";
    QTest::newRow("latin, any case") << "verify-FULL"
                                     << "network.html#tls";
    QTest::newRow("a message") << "此单据已被其他用户修改"
                               << "network.html#concurrent";
    QTest::newRow("nowhere") << "无此词语xyz"
                             << "";
}

void TestHelp::search()
{
    QFETCH(QString, word);
    QFETCH(QString, expected);
    QVERIFY(m_main->openHelpAt(HelpTopics::home()));
    const QStringList found = help()->search(word);
    if (expected.isEmpty()) {
        QVERIFY(found.isEmpty());
        // With no hit, the results list holds one line that repeats the searched word.
        QCOMPARE(help()->results()->count(), 1); // the "not found" line
        QVERIFY(help()->results()->item(0)->text().contains(word));
        return;
    }
    QVERIFY2(found.contains(expected), qPrintable(found.join(QLatin1Char(' '))));
    // Only sections that hold the word.
    for (const QString& topic : found) {
        QVERIFY(help()->showTopic(topic));
        // browser() holds the whole page after showTopic, so this confirms that the page of each
        // hit contains the word, ignoring case.
        QVERIFY2(help()->browser()->toPlainText().contains(word, Qt::CaseInsensitive), qPrintable(topic));
    }
}

void TestHelp::searchResultHighlightsWord()
{
    QVERIFY(m_main->openHelpAt(HelpTopics::home()));
    auto* edit = help()->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    QVERIFY(edit);
    edit->setText(QStringLiteral("一键库存清零"));
    // Pressing Return in the search field runs the search and opens the first result. Result items
    // keep their topic under Qt::UserRole.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(help()->results()->count() > 0);
    // The first result is opened, with the word selected where the section has it.
    const QString first = help()->results()->item(0)->data(Qt::UserRole).toString();
    QCOMPARE(help()->currentTopic(), first);
    QCOMPARE(help()->browser()->textCursor().selectedText(), QStringLiteral("一键库存清零"));
}

void TestHelp::backAndForward()
{
    QVERIFY(m_main->openHelpAt(QStringLiteral("start.html#login")));
    auto* back = help()->findChild<QToolButton*>(QStringLiteral("tbBack"));
    auto* forward = help()->findChild<QToolButton*>(QStringLiteral("tbForward"));
    QVERIFY(back && forward);
    QVERIFY(help()->showTopic(QStringLiteral("documents.html#sales")));
    // After three topics, only back is enabled, and each back or forward step moves one entry.
    QVERIFY(help()->showTopic(QStringLiteral("maintenance.html#backup")));
    QVERIFY(back->isEnabled());
    QVERIFY(!forward->isEnabled());
    back->click();
    QCOMPARE(help()->currentTopic(), QStringLiteral("documents.html#sales"));
    back->click();
    QCOMPARE(help()->currentTopic(), QStringLiteral("start.html#login"));
    QVERIFY(forward->isEnabled());
    forward->click();
    QCOMPARE(help()->currentTopic(), QStringLiteral("documents.html#sales"));
    forward->click();
    QCOMPARE(help()->currentTopic(), QStringLiteral("maintenance.html#backup"));
    QVERIFY(!forward->isEnabled());
    // A link followed in the page goes into the same history.
    help()->browser()->setSource(QUrl::fromLocalFile(QDir(guideDir()).filePath(QStringLiteral("faq.html"))));
    back->click();
    QCOMPARE(help()->currentTopic(), QStringLiteral("maintenance.html#backup"));
}

void TestHelp::missingGuide()
{
    // The temporary folder holds no guide files and is removed when the test ends.
    QTemporaryDir empty;
    TFrmMain::setHelpFolder(empty.path());
    m_main->findChild<QAction*>(QStringLiteral("miHelp"))->trigger();
    QCOMPARE(m_messenger->texts(), QStringList({QStringLiteral("无法打开帮助文件！")}));
    QCOMPARE(m_messenger->lastKind(), int(Messenger::Warning));
    // Help was either never created or stays hidden.
    QVERIFY(!help() || !help()->isVisible());
    // F1 says the same, and leaves the window it was pressed in alone.
    QMdiSubWindow* sub = openThroughMain(402);
    QVERIFY(sub);
    // Messages from the menu attempt are cleared, so the F1 message is checked alone.
    m_messenger->clear();
    QTest::keyClick(sub->widget(), Qt::Key_F1);
    QCOMPARE(m_messenger->texts(), QStringList({QStringLiteral("无法打开帮助文件！")}));
    QCOMPARE(m_main->mdiArea()->subWindowList(), QList<QMdiSubWindow*>({sub}));
}

void TestHelp::builtInCopyHoldsEveryPage()
{
    // Not installed beside the program: the built-in pages are copied out, all of them,
    // so the contents and links work there too.
    TFrmMain::setHelpFolder(QString());
    const QString index = TFrmMain::helpFile();
    QVERIFY(!index.isEmpty());
    const QDir copy = QFileInfo(index).absoluteDir();
    // Only top-level .html and .css files of the source guide are listed, and each must exist in
    // the copy under the same file name.
    for (const QFileInfo& page : QDir(guideDir()).entryInfoList({QStringLiteral("*.html"), QStringLiteral("*.css")}))
        QVERIFY2(copy.exists(page.fileName()), qPrintable(page.fileName()));
    // A section on a page other than the index has to open from the copy without any message.
    QVERIFY(m_main->openHelpAt(QStringLiteral("maintenance.html#carryforward")));
    QCOMPARE(help()->currentTopic(), QStringLiteral("maintenance.html#carryforward"));
    QCOMPARE(m_messenger->count(), 0);
}

QTEST_MAIN(TestHelp)
#include "tst_ui_help.moc"
