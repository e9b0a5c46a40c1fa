// kelmora-test: pg
// The child windows as the operator meets them: opened through the main window,
// closed every way there is, placed over the window that opened them.
#include "app/actions.h"
#include "app/dispformpos.h"
#include "app/frmmain.h"
#include "app/inifile.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/windowcatalog.h"
#include "app/windowregistry.h"
#include "data/datamodule.h"
#include "documents/entrywindowbase.h"
#include "maintenance/carryforward.h"
#include "reports/reportframe.h"
#include "support/modalwatcher.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/uicontext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
enum CloseWay { OwnButton, OwnKey, FrameCloseBox, WindowMenuClose };

// Maps each close route to the label used in its data-row name, so a failing row reads like "301
// Esc". The empty return after the switch only covers an int outside the enum.
QString wayName(CloseWay way)
{
    switch (way) {
    case OwnButton:
        return QStringLiteral("退出");
    case OwnKey:
        return QStringLiteral("Esc");
    case FrameCloseBox:
        return QStringLiteral("frame close box");
    case WindowMenuClose:
        return QStringLiteral("窗体-关闭");
    }
    return {};
}

// The window's own 退出 (a tool button, or a tool-bar action pressed through its button).
bool pressExit(QWidget* w)
{
    // A button named tbExit is clicked directly. Failing that, an action named tbExit is looked
    // up, and the tool button it is shown on is clicked, so the press goes down the same path as a
    // mouse click. The action is triggered only when no tool button carries it. Returns false when
    // the window has neither, so the caller can fail with "no 退出".
    if (auto* b = w->findChild<QAbstractButton*>(QStringLiteral("tbExit"))) {
        b->click();
        return true;
    }
    if (auto* a = w->findChild<QAction*>(QStringLiteral("tbExit"))) {
        // associatedObjects lists every widget and menu the action was added to; only the first
        // QToolButton among them is used.
        for (QObject* o : a->associatedObjects())
            if (auto* b = qobject_cast<QToolButton*>(o)) {
                b->click();
                return true;
            }
        a->trigger();
        return true;
    }
    return false;
}

// Clicks the close button in the frame's title bar, as the mouse would.
void clickCloseBox(QMdiSubWindow* sub)
{
    // Builds the title-bar style option from the subwindow's own flags, state, title and icon, so
    // the style computes the close box from the same data it paints with.
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = int(sub->windowState());
    opt.text = sub->windowTitle();
    opt.icon = sub->windowIcon();
    const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub);
    // The title bar starts inside the frame border and is narrowed by a border on each side. For
    // example, with a border of 4, a width of 600 and a title height of 22, the rect is QRect(4,
    // 4, 592, 18).
    opt.rect = QRect(border, border, sub->width() - 2 * border, height - border);
    const QRect box = sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, sub);
    // On failure QVERIFY2 returns from this helper only. The calling test then goes on and fails
    // at its own later checks.
    QVERIFY2(box.isValid(), "no close box in the title bar");
    // The pointer is moved over the box twice, first through QTest and then with an explicit
    // MouseMove event. This way the subwindow sees the pointer over the close control before the
    // press and release, as it would with a real mouse.
    QTest::mouseMove(sub, box.center());
    QMouseEvent move(
        QEvent::MouseMove, box.center(), sub->mapToGlobal(box.center()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(sub, &move);
    QTest::mousePress(sub, Qt::LeftButton, {}, box.center());
    QTest::mouseRelease(sub, Qt::LeftButton, {}, box.center());
}

// The open windows the 窗体 menu lists after its fixed entries.
QStringList windowMenuEntries(TFrmMain* main)
{
    // Emitting aboutToShow by name makes the menu refill itself without popping up. Only checkable
    // actions are counted, and those are taken here as the per-window entries.
    auto* menu = main->findChild<QMenu*>(QStringLiteral("vWindows"));
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QStringList out;
    for (QAction* a : menu->actions())
        if (a->isCheckable())
            out << a->text();
    return out;
}

// A stand-in window with its own close handler, to count how often it is asked.
class AskingWindow : public QWidget
{
public:
    // The two pointers belong to the caller and are read on every close. *allow decides whether
    // the close is accepted, and *asked counts how often closeEvent ran. The tbExit button is
    // wired to close(), so pressExit finds it as it would in a real window.
    explicit AskingWindow(bool* allow, int* asked)
        : m_allow(allow)
        , m_asked(asked)
    {
        auto* exit = new QToolButton(this);
        exit->setObjectName(QStringLiteral("tbExit"));
        exit->setText(QStringLiteral("退出"));
        connect(exit, &QToolButton::clicked, this, &QWidget::close);
        auto* l = new QVBoxLayout(this);
        l->addWidget(exit);
    }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // Runs for every close request, whether accepted or refused. ownCloseHandlerAskedOnce
        // expects exactly 1 per route, so a route that asked the window twice would show 2 here.
        ++*m_asked;
        e->setAccepted(*m_allow);
    }

private:
    bool* m_allow;
    int* m_asked;
};

} // namespace

class TestMdiClose : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void everyWindowClosesEveryWay_data();
    void everyWindowClosesEveryWay();
    void ownCloseHandlerAskedOnce_data();
    void ownCloseHandlerAskedOnce();
    void unsavedDocumentKeptOnNo_data();
    void unsavedDocumentKeptOnNo();
    void carryForwardStopsForUnsavedWork();
    void escapeCancelsEditingFirst();
    void childOfMaximisedOpensMaximised();
    void dialogsCentredOverMainWindow_data();
    void dialogsCentredOverMainWindow();
    void windowOpenedFromChildCentredOverIt();
    void documentFromQueryCentredOverIt_data();
    void documentFromQueryCentredOverIt();
    void largeWindowShrunkToScreen();
    void webSite_data();
    void webSite();
    void screenshots();

private:
    QMdiSubWindow* openThroughMain(int code);
    QString firstGoodsCode();

    // The database, the main window and the login session are made once in initTestCase and shared
    // by every row. m_messenger is made fresh in init and dropped in cleanup, so scripted answers
    // and recorded texts never cross rows.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TFrmMain> m_main;
    std::unique_ptr<ScriptedMessenger> m_messenger;
};

void TestMdiClose::initTestCase()
{
    // Operator 000 is logged in before the main window is built. applySession then runs on the new
    // window.
    m_db = std::make_unique<TestDatabase>(true);
    KELMORA_REQUIRE_DB(*m_db);
    buildAppContext(*m_db);
    // The program runs with its Config.ini.
    QVERIFY(m_db->dataModule().connectFromConfig(m_db->configPath()));
    QVERIFY(LoginService::loadSession(testContext(), QStringLiteral("000"), Session::current()));
    m_main = std::make_unique<TFrmMain>();
    m_main->applySession();
    // Inside the screen, so that a window centred over it needs no moving in.
    const QRect avail = m_main->screen()->availableGeometry();
    // Keeps 40 pixels clear on each side of the available area. On a 1920×1040 area at the origin,
    // the main window sits at (40,40) with size 1840×960.
    m_main->setGeometry(avail.adjusted(40, 40, -40, -40));
    m_main->show();
    // Activating the window lets key clicks and shortcuts reach it. Waiting for exposure makes its
    // geometry final before any test measures against it.
    QApplication::setActiveWindow(m_main.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TestMdiClose::cleanupTestCase()
{
    // Children are closed while the main window still exists; then the main window and the
    // database are dropped.
    if (m_main) {
        m_main->closeAllChildren();
        m_main.reset();
    }
    m_db.reset();
    // webSite clears its URL hook itself, but only if it gets that far. A row that fails early
    // would leave the hook installed, so it is cleared here as well.
    TFrmMain::setUrlOpener({});
}

void TestMdiClose::init()
{
    m_messenger = std::make_unique<ScriptedMessenger>();
    QVERIFY(m_main);
}

void TestMdiClose::cleanup()
{
    // Whatever a row left open goes, without questions.
    m_messenger->setDefaultAnswer(Messenger::Yes);
    if (m_main) {
        // Maximised children, as childOfMaximisedOpensMaximised and screenshots leave them, are
        // restored before everything is closed.
        for (QMdiSubWindow* sub : m_main->mdiArea()->subWindowList())
            sub->showNormal();
        m_main->closeAllChildren();
        // Closed windows are deleted later; flushing DeferredDelete here destroys them before the
        // next row starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    m_messenger.reset();
}

QMdiSubWindow* TestMdiClose::openThroughMain(int code)
{
    // The action is triggered as a menu click would be, and the area is then expected to hold
    // exactly one subwindow, because every row starts empty. For any other count the warning logs
    // whether the action was disabled or hidden, and null is returned so the caller's QVERIFY
    // fails.
    m_main->action(code)->trigger();
    QMdiArea* mdi = m_main->mdiArea();
    if (mdi->subWindowList().size() != 1)
        qWarning() << "opening" << code << "left" << mdi->subWindowList().size() << "windows; enabled"
                   << m_main->action(code)->isEnabled() << "visible" << m_main->action(code)->isVisible();
    return mdi->subWindowList().size() == 1 ? mdi->subWindowList().first() : nullptr;
}

QString TestMdiClose::firstGoodsCode()
{
    // Uses the lowest goods code as a line the entry window accepts. An empty t_goods is not
    // handled here.
    return dm().GetSqlStr(QStringLiteral("select min(F_Code) from t_goods"));
}

void TestMdiClose::everyWindowClosesEveryWay_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("way");
    // What the main window registered when it was made.
    const QList<int> codes = WindowRegistry::mdiActions();
    // At least 40 codes are required, so an empty or cut-short registry cannot make the whole
    // table pass with no rows. Each code gets one row per close route: 45 codes would give 180
    // rows.
    QVERIFY(codes.size() >= 40);
    for (int code : codes)
        for (CloseWay way : {OwnButton, OwnKey, FrameCloseBox, WindowMenuClose})
            QTest::addRow("%d %s", code, qPrintable(wayName(way))) << code << int(way);
}

void TestMdiClose::everyWindowClosesEveryWay()
{
    QFETCH(int, code);
    QFETCH(int, way);
    QMdiArea* mdi = m_main->mdiArea();
    // Holds because cleanup closed everything the previous row opened.
    QVERIFY(mdi->subWindowList().isEmpty());
    QMdiSubWindow* sub = openThroughMain(code);
    QVERIFY(sub);
    QPointer<QMdiSubWindow> frame = sub;
    QPointer<QWidget> window = sub->widget();
    QVERIFY(window);
    const QString cls = WindowRegistry::windowClass(code);
    // The window must be found again by its registered class name, and it must be the very widget
    // inside the new frame.
    QCOMPARE(m_main->findWindow(cls), window.data());
    QCOMPARE(windowMenuEntries(m_main.get()).size(), 1);

    switch (CloseWay(way)) {
    case OwnButton:
        QVERIFY2(pressExit(window), "no 退出");
        break;
    case OwnKey: {
        // Esc goes to the window's focus widget when that widget lies inside the window, and
        // otherwise to the window itself, so the key travels the way a typed key would.
        QWidget* target = window->focusWidget() && window->isAncestorOf(window->focusWidget()) ? window->focusWidget()
                                                                                               : window.data();
        QTest::keyClick(target, Qt::Key_Escape);
        break;
    }
    case FrameCloseBox:
        clickCloseBox(sub);
        break;
    case WindowMenuClose:
        // Made active first, as the operator would have it in front when choosing 窗体-关闭.
        mdi->setActiveSubWindow(sub);
        m_main->findChild<QAction*>(QStringLiteral("miClose"))->trigger();
        break;
    }
    // Nothing of the window is left: no frame, no entry in the window menu.
    QVERIFY2(mdi->subWindowList().isEmpty(), qPrintable(m_messenger->texts().join(QLatin1Char('|'))));
    QVERIFY(windowMenuEntries(m_main.get()).isEmpty());
    // A QPointer only turns null once the deferred deletes have run. After the flush, both the
    // frame and the inner window must be destroyed, not merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(frame.isNull());
    QVERIFY(window.isNull());
    // A window just opened holds no unsaved work, so no route may raise the unsaved-document
    // question.
    QVERIFY(!m_messenger->texts().contains(unsavedDocumentQuestion()));

    // The action opens exactly one window again.
    QVERIFY(openThroughMain(code));
    QVERIFY(m_main->action(code)->isEnabled());
    m_main->action(code)->trigger();
    QCOMPARE(mdi->subWindowList().size(), 1);
    QCOMPARE(windowMenuEntries(m_main.get()).size(), 1);
}

void TestMdiClose::ownCloseHandlerAskedOnce_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("allow");
    // Three routes by two answers give six rows. OwnKey is not among them, and AskingWindow has no
    // key handling of its own.
    for (CloseWay way : {OwnButton, FrameCloseBox, WindowMenuClose})
        for (bool allow : {true, false})
            QTest::addRow("%s, %s", qPrintable(wayName(way)), allow ? "closes" : "refuses") << int(way) << allow;
}

void TestMdiClose::ownCloseHandlerAskedOnce()
{
    QFETCH(int, way);
    QFETCH(bool, allow);
    int asked = 0;
    // The factory captures this row's locals by reference, so the window's pointers refer to allow
    // and asked.
    QWidget* w = m_main->openOrRaise(
        QStringLiteral("TAskingWindow"), [&allow, &asked] { return new AskingWindow(&allow, &asked); });
    QVERIFY(w);
    // The area was empty before openOrRaise, so the first subwindow is the new one.
    QPointer<QMdiSubWindow> sub = m_main->mdiArea()->subWindowList().first();
    switch (CloseWay(way)) {
    case OwnButton:
        QVERIFY(pressExit(w));
        break;
    case FrameCloseBox:
        clickCloseBox(sub);
        break;
    // Covers WindowMenuClose, the only remaining route in this table.
    default:
        m_main->mdiArea()->setActiveSubWindow(sub);
        m_main->findChild<QAction*>(QStringLiteral("miClose"))->trigger();
        break;
    }
    // Whether the window refuses or accepts, each route must ask it exactly once.
    QCOMPARE(asked, 1);
    if (allow) {
        QVERIFY(m_main->mdiArea()->subWindowList().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(sub.isNull());
        return;
    }
    // Refused: the window and its frame both stay, shown.
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1);
    QVERIFY(sub && sub->isVisible());
    QCOMPARE(sub->widget(), w);
    QVERIFY(w->isVisible());
    QCOMPARE(windowMenuEntries(m_main.get()).size(), 1);
}

void TestMdiClose::unsavedDocumentKeptOnNo_data()
{
    QTest::addColumn<QString>("how");
    // For the two menu rows, the value in how is also the object name of the menu action that is
    // triggered.
    QTest::newRow("frame close box") << "box";
    QTest::newRow("窗体-关闭") << "miClose";
    QTest::newRow("窗体-全部关闭") << "miCloseAll";
}

void TestMdiClose::unsavedDocumentKeptOnNo()
{
    QFETCH(QString, how);
    QMdiSubWindow* sub = openThroughMain(301);
    QVERIFY(sub);
    auto* entry = qobject_cast<TEntryWindowBase*>(sub->widget());
    QVERIFY(entry);
    // A new document with one goods line gives the window unsaved work to protect.
    entry->tbNewClick();
    QVERIFY(!entry->isBrowsing());
    QVERIFY(entry->addPickedGood(firstGoodsCode()));
    QCOMPARE(entry->lineCount(), 1);
    auto closeIt = [&] {
        if (how == QLatin1String("box")) {
            clickCloseBox(sub);
        } else {
            m_main->mdiArea()->setActiveSubWindow(sub);
            m_main->findChild<QAction*>(how)->trigger();
        }
    };
    m_messenger->clear();
    // Only the next question is answered No, and clear() empties the record beforehand, so the
    // check below sees just this close.
    m_messenger->setNextAnswer(Messenger::No);
    closeIt();
    // Exactly one question, of the Question kind. A route that asked twice, or not at all, fails
    // here.
    QCOMPARE(m_messenger->texts(), QStringList({unsavedDocumentQuestion()}));
    QCOMPARE(m_messenger->lastKind(), int(Messenger::Question));
    // A window scheduled for deletion in spite of the No answer would be destroyed by this flush
    // before the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No: nothing closes and nothing of the document is lost.
    QCOMPARE(m_main->mdiArea()->subWindowList(), QList<QMdiSubWindow*>({sub}));
    QVERIFY(sub->isVisible() && entry->isVisible());
    QVERIFY(!entry->isBrowsing());
    QCOMPARE(entry->lineCount(), 1);
    QCOMPARE(windowMenuEntries(m_main.get()).size(), 1);

    // Yes: the window goes, asked once.
    QPointer<QWidget> gone = entry;
    m_messenger->clear();
    m_messenger->setNextAnswer(Messenger::Yes);
    closeIt();
    QCOMPARE(m_messenger->texts(), QStringList({unsavedDocumentQuestion()}));
    QVERIFY(m_main->mdiArea()->subWindowList().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(gone.isNull());
    // After the window is gone, the action opens a fresh one, again as the only subwindow.
    QVERIFY(openThroughMain(301));
}

// A window that keeps its unsaved document stops the carry-forward, and the
// operator is told why rather than left wondering.
void TestMdiClose::carryForwardStopsForUnsavedWork()
{
    QMdiSubWindow* sub = openThroughMain(301);
    QVERIFY(sub);
    auto* entry = qobject_cast<TEntryWindowBase*>(sub->widget());
    QVERIFY(entry);
    entry->tbNewClick();
    QVERIFY(entry->addPickedGood(firstGoodsCode()));
    bool modalOpened = false;
    // Should the carry-forward window open after all, close it so the test ends.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [&modalOpened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modalOpened = true;
            modal->close();
        }
    });
    guard.start(3000);
    m_messenger->clear();
    // The unsaved-document question is answered No, so the entry window stays open. The texts must
    // then be, in order, that question followed by the carry-forward warning, and the last one
    // must be a Warning.
    m_messenger->setNextAnswer(Messenger::No);
    m_main->action(108)->trigger();
    guard.stop();
    QVERIFY(!modalOpened);
    QCOMPARE(m_messenger->texts(), QStringList({unsavedDocumentQuestion(), CarryForward::windowsOpenText()}));
    QCOMPARE(m_messenger->lastKind(), int(Messenger::Warning));
    // The entry window survives with its one line, because refusing the close stopped the
    // carry-forward.
    QCOMPARE(m_main->mdiArea()->subWindowList(), QList<QMdiSubWindow*>({sub}));
    QCOMPARE(entry->lineCount(), 1);
}

void TestMdiClose::escapeCancelsEditingFirst()
{
    // While a document is edited, Esc is "取消" and 退出 is off: the window stays and nothing is asked.
    QMdiSubWindow* sub = openThroughMain(402);
    QVERIFY(sub);
    auto* entry = qobject_cast<TEntryWindowBase*>(sub->widget());
    QVERIFY(entry);
    entry->tbNewClick();
    // While the new document is being edited, 退出 is disabled.
    QVERIFY(!entry->findChild<QToolButton*>(QStringLiteral("tbExit"))->isEnabled());
    m_messenger->clear();
    // The first Esc leaves editing and returns to browsing; the window stays, and no
    // unsaved-document question is asked.
    QTest::keyClick(entry, Qt::Key_Escape);
    QVERIFY(entry->isBrowsing());
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1);
    QVERIFY(!m_messenger->texts().contains(unsavedDocumentQuestion()));
    // Browsing again, Esc closes it whole.
    QTest::keyClick(entry, Qt::Key_Escape);
    QVERIFY(m_main->mdiArea()->subWindowList().isEmpty());
}

void TestMdiClose::childOfMaximisedOpensMaximised()
{
    QMdiArea* mdi = m_main->mdiArea();
    QMdiSubWindow* first = openThroughMain(203);
    QVERIFY(first);
    // With the first child maximised, the second child opened through action 201 must follow that
    // state.
    first->showMaximized();
    QVERIFY(first->isMaximized());
    m_main->action(201)->trigger();
    QCOMPARE(mdi->subWindowList().size(), 2);
    QMdiSubWindow* second = mdi->currentSubWindow();
    QVERIFY(second && second != first);
    QCOMPARE(second->widget(), m_main->findWindow(QStringLiteral("TfrmEmpMan")));
    // Maximised, filling the area, with the frame's buttons where a maximised child has them.
    QVERIFY(second->isMaximized());
    QVERIFY(second->isVisible() && second->widget()->isVisible());
    // A maximised child covers exactly the viewport of the area.
    QCOMPARE(second->geometry(), mdi->viewport()->rect());
    QVERIFY(second->maximizedButtonsWidget());
    QVERIFY(second->maximizedButtonsWidget()->isVisible());
    // The frame's maximised buttons are placed in the menu bar's top-right corner.
    QCOMPARE(m_main->menuBar()->cornerWidget(Qt::TopRightCorner), second->maximizedButtonsWidget());
    // Restored, it is a whole framed window inside the area.
    second->showNormal();
    QVERIFY(!second->isMaximized());
    // Once restored, the child must fit inside the viewport, and its widget must be taller than
    // 100 pixels, not shrunk to a title bar.
    QVERIFY(mdi->viewport()->rect().contains(second->geometry()));
    QVERIFY(second->widget()->height() > 100);
}

void TestMdiClose::dialogsCentredOverMainWindow_data()
{
    QTest::addColumn<int>("code");
    for (int code : {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 112, 204})
        QTest::addRow("%d", code) << code;
}

void TestMdiClose::dialogsCentredOverMainWindow()
{
    QFETCH(int, code);
    const QRect avail = m_main->screen()->availableGeometry();
    // The main window's centre is taken from its frame geometry, title bar included, and compared
    // with the dialog's frame geometry.
    const QPoint centre = m_main->frameGeometry().center();
    QRect placed;
    QSize wanted;
    QString title;
    // Runs on the modal dialog the action shows. It records the dialog's frame, its minimum size
    // hint and its title. When KELMORA_SHOTS names a folder, it also saves dialog-<code>.png
    // there.
    ModalWatcher watcher([&](QWidget* w) {
        placed = w->frameGeometry();
        wanted = w->minimumSizeHint();
        title = w->windowTitle();
        if (const QString shots = qEnvironmentVariable("KELMORA_SHOTS"); !shots.isEmpty())
            w->grab().save(QDir(shots).filePath(QStringLiteral("dialog-%1.png").arg(code)));
    });
    m_main->action(code)->trigger();
    QVERIFY(watcher.seen());
    // Centred over the main window, whole on the screen, at least at its smallest readable size.
    QVERIFY2(qAbs(placed.center().x() - centre.x()) <= 1 && qAbs(placed.center().y() - centre.y()) <= 1,
        qPrintable(QStringLiteral("%1 at %2,%3 %4x%5, main centre %6,%7")
                       .arg(title)
                       .arg(placed.x())
                       .arg(placed.y())
                       .arg(placed.width())
                       .arg(placed.height())
                       .arg(centre.x())
                       .arg(centre.y())));
    // The dialog must lie wholly inside the available screen area and be no smaller than its
    // minimum size hint.
    QVERIFY(avail.contains(placed));
    QVERIFY2(placed.width() >= wanted.width() && placed.height() >= wanted.height(), qPrintable(title));
}

void TestMdiClose::windowOpenedFromChildCentredOverIt()
{
    // A document or dialog opened from a child window (a query, a report) is centred
    // over that child, whatever its size before it was shown.
    QMdiSubWindow* sub = openThroughMain(306);
    QVERIFY(sub);
    // Gives the opener a known size and place inside the area, so its centre is not where the main
    // window's centre is.
    sub->setGeometry(10, 10, 600, 420);
    QWidget* opener = sub->widget();
    // A parentless window would not say what opened it, so the opener is made the parent of this
    // top-level document window. Its label forces a size of at least 320×240 before DispFormPos
    // places it.
    QWidget document(opener, Qt::Window);
    auto* l = new QVBoxLayout(&document);
    auto* label = new QLabel(QStringLiteral("单据"), &document);
    label->setMinimumSize(320, 240);
    l->addWidget(label);
    DispFormPos(&document, 1);
    document.show();
    QVERIFY(QTest::qWaitForWindowExposed(&document));
    // The opener's rectangle in global coordinates: the subwindow's top-left corner mapped to the
    // screen, with the subwindow's size.
    const QRect over(sub->mapToGlobal(QPoint(0, 0)), sub->size());
    QVERIFY(document.width() >= 320 && document.height() >= 240);
    QVERIFY(qAbs(document.frameGeometry().center().x() - over.center().x()) <= 1);
    QVERIFY(qAbs(document.frameGeometry().center().y() - over.center().y()) <= 1);
}

void TestMdiClose::documentFromQueryCentredOverIt_data()
{
    QTest::addColumn<int>("code");
    for (int code : {306, 405, 505, 704})
        QTest::addRow("%d", code) << code;
}

void TestMdiClose::documentFromQueryCentredOverIt()
{
    // The entry window a query or report opens on a row's document sits over that window.
    QFETCH(int, code);
    QMdiSubWindow* sub = openThroughMain(code);
    QVERIFY(sub);
    // A 900×560 subwindow at (20,20), so that a document centred over it is told apart from one
    // centred over the main window.
    sub->setGeometry(20, 20, 900, 560);
    auto* frame = qobject_cast<TFrmReportFrame*>(sub->widget());
    QVERIFY(frame);
    QVERIFY(frame->tbQueryClick());
    // The search skips rows whose F_code is blank after trimming. At least one row must carry a
    // document code.
    int row = 0;
    while (row < int(frame->result().rows.size())
        && frame->result().value(row, QStringLiteral("F_code")).toString().trimmed().isEmpty())
        ++row;
    QVERIFY(row < int(frame->result().rows.size()));
    const QRect over(sub->mapToGlobal(QPoint(0, 0)), sub->size());
    QRect placed;
    QString cls;
    // Records the frame and the class name of the modal the row opens. Only classes whose names
    // start with TFrm are accepted.
    ModalWatcher watcher([&](QWidget* w) {
        placed = w->frameGeometry();
        cls = QString::fromLatin1(w->metaObject()->className());
    });
    QVERIFY(frame->openRowDocument(row));
    QVERIFY(watcher.seen());
    QVERIFY2(cls.startsWith(QLatin1String("TFrm")), qPrintable(cls));
    const QRect avail = m_main->screen()->availableGeometry();
    // A window as wide or as tall as the screen cannot be centred, so it passes as long as it
    // stays on screen. Any smaller window must sit within one pixel of the report's centre.
    const bool centred = placed.width() >= avail.width() || placed.height() >= avail.height()
        || (qAbs(placed.center().x() - over.center().x()) <= 1 && qAbs(placed.center().y() - over.center().y()) <= 1);
    QVERIFY2(avail.contains(placed) && centred,
        qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                       .arg(cls)
                       .arg(placed.x())
                       .arg(placed.y())
                       .arg(placed.width())
                       .arg(placed.height())));
}

void TestMdiClose::largeWindowShrunkToScreen()
{
    const QRect avail = m_main->screen()->availableGeometry();
    QDialog big(m_main.get());
    auto* l = new QVBoxLayout(&big);
    auto* label = new QLabel(QStringLiteral("大"), &big);
    // The label is 300 pixels wider and 200 taller than the available area, so the dialog cannot
    // fit as laid out.
    label->setMinimumSize(avail.width() + 300, avail.height() + 200);
    l->addWidget(label);
    DispFormPos(&big, 1);
    big.show();
    QVERIFY(QTest::qWaitForWindowExposed(&big));
    QVERIFY(avail.contains(big.frameGeometry()));
    // Once shrunk, the frame fills the available area exactly.
    QCOMPARE(big.frameGeometry().size(), avail.size());
    // Also near an edge of the screen: moved in whole.
    QDialog edge(m_main.get());
    edge.resize(300, 200);
    // The main window's left edge goes 100 pixels from the screen's right edge. A 300-wide dialog
    // centred over it would hang past the screen, so DispFormPos must pull it in until its right
    // edge meets avail.right().
    m_main->move(avail.right() - 100, avail.top());
    DispFormPos(&edge, 1);
    edge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edge));
    // Puts the main window back before the checks, so a failed check does not leave it off screen
    // for later rows.
    m_main->setGeometry(avail.adjusted(40, 40, -40, -40));
    QVERIFY(avail.contains(edge.frameGeometry()));
    QCOMPARE(edge.frameGeometry().right(), avail.right());
}

void TestMdiClose::webSite_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("none") << QString();
    QTest::newRow("blank") << "  ";
    QTest::newRow("set") << "www.example.com";
}

void TestMdiClose::webSite()
{
    QFETCH(QString, address);
    QList<QUrl> opened;
    // Stands in for opening a browser: it records each URL and reports success.
    TFrmMain::setUrlOpener([&opened](const QUrl& u) {
        opened << u;
        return true;
    });
    // The WebSite key is written to the program's configuration under the config section.
    dm().config()->writeString(QStringLiteral("config"), QStringLiteral("WebSite"), address);
    QAction* site = m_main->findChild<QAction*>(QStringLiteral("miWebSite"));
    QVERIFY(site);
    // Always offered; chosen without an address, it says so.
    QVERIFY(site->isEnabled());
    site->trigger();
    TFrmMain::setUrlOpener({});
    // An address that is blank after trimming counts as none: nothing is opened, and exactly one
    // Information message is shown.
    if (address.trimmed().isEmpty()) {
        QVERIFY(opened.isEmpty());
        QCOMPARE(m_messenger->texts(), QStringList({TFrmMain::noWebSiteText()}));
        QCOMPARE(m_messenger->lastKind(), int(Messenger::Information));
    } else {
        QCOMPARE(opened, QList<QUrl>({QUrl(QStringLiteral("http://www.example.com"))}));
        QCOMPARE(m_messenger->count(), 0);
    }
}

void TestMdiClose::screenshots()
{
    // For a person to look at: every child window at 1366 × 768 on the demo data,
    // its report built where it has one.  KELMORA_SHOTS=folder
    const QString dir = qEnvironmentVariable("KELMORA_SHOTS");
    if (dir.isEmpty())
        QSKIP("KELMORA_SHOTS not set");
    QVERIFY(QDir().mkpath(dir));
    const QRect old = m_main->geometry();
    m_main->setGeometry(0, 0, 1366, 768);
    // Questions raised while opening are declined, so each window is photographed as it first
    // appears.
    m_messenger->setDefaultAnswer(Messenger::No);
    for (int code : WindowRegistry::mdiActions()) {
        QMdiSubWindow* sub = openThroughMain(code);
        QVERIFY2(sub, qPrintable(QString::number(code)));
        // Where a window has an enabled 查询 button, it is clicked so the picture shows the built
        // report.
        if (auto* query = sub->widget()->findChild<QToolButton*>(QStringLiteral("tbQuery"));
            query && query->isEnabled())
            query->click();
        // Gives layout and painting a moment to settle before the grab.
        QTest::qWait(30);
        QVERIFY(m_main->grab().save(QDir(dir).filePath(QStringLiteral("%1.png").arg(code))));
        sub->showMaximized();
        QTest::qWait(30);
        QVERIFY(m_main->grab().save(QDir(dir).filePath(QStringLiteral("%1-max.png").arg(code))));
        sub->showNormal();
        QVERIFY(m_main->closeAllChildren());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Restores the geometry that initTestCase set, because later rows measure centring against the
    // main window.
    m_main->setGeometry(old);
}

QTEST_MAIN(TestMdiClose)
#include "tst_mdiclose.moc"
