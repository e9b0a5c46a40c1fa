/*
 * Builds the program's main MDI window and runs the child windows inside it. Every action from
 * Actions::all() gets a QAction shared by menus, tool bar proxies and the navigation bar; a login
 * decides which are visible through SetLimits(), and WindowRegistry decides which are enabled.
 * Running an action calls a registered handler or opens, or raises, a child window found by a
 * class property and held in an MdiChildFrame that coordinates closing. Closing the program asks,
 * closes the children, waits for background work, records the exit, may offer a backup and stores
 * the geometry. Hooks for backup, launching, URLs, child close checks and the help folder sit in
 * file-level globals set by static setters.
 */
#include "frmmain.h"

#include "app/actions.h"
#include "app/appcontext.h"
#include "app/apppaths.h"
#include "app/backgroundtask.h"
#include "app/clock.h"
#include "app/inifile.h"
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/sysoptionsservice.h"
#include "appicons.h"
#include "dispformpos.h"
#include "frmabout.h"
#include "frmbtnimage.h"
#include "frmoperlogin.h"
#include "help/helpkeyfilter.h"
#include "help/helptopics.h"
#include "help/helpwindow.h"
#include "navgroupbar.h"
#include "reports/reportcatalog.h"
#include "windowcatalog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
// The single main window reached through instance(); the constructor sets it and the destructor
// clears it only while it still points at that window.
TFrmMain* g_mainWindow = nullptr;
// When these hooks are empty: no exit backup is offered, programs start through
// QProcess::startDetached and URLs open through QDesktopServices.
TFrmMain::ExitBackup g_exitBackup;
TFrmMain::Launcher g_launcher;
TFrmMain::UrlOpener g_urlOpener;

// The property open-or-raise keys child windows by.
const char* const kMainWindowClassProperty = "kelmoraWindowClass";
const QString kMainConfigSection = QStringLiteral("config");
// When empty, every child may close.
TFrmMain::ChildCloseCheck g_childCloseCheck;
QString g_helpFolder;

// The frame of an MDI child. However the child is closed (its own 退出 or Esc, the
// frame's close box, 窗体 → 关闭, closing every child), the frame and the window
// close together, after the close check and the window's own close handler have
// each been asked once; a refusal leaves both open.
class MdiChildFrame : public QMdiSubWindow
{
public:
    // The frame deletes itself once it has closed.
    MdiChildFrame() { setAttribute(Qt::WA_DeleteOnClose); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // m_checked is set while closeFromInside has already asked the check, so the frame's own
        // close does not ask it a second time.
        if (!m_checked && !checkClose()) {
            event->ignore();
            return;
        }
        // The base class closes the window first and keeps the frame when it refuses.
        m_passClose = true;
        QMdiSubWindow::closeEvent(event);
        m_passClose = false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Close events of the framed window that do not come from the frame itself are taken
        // over here.
        if (event->type() == QEvent::Close && watched == widget() && !m_passClose)
            return closeFromInside(static_cast<QCloseEvent*>(event));
        return QMdiSubWindow::eventFilter(watched, event);
    }

private:
    // The check gets the inner window, so it can refuse per window.
    bool checkClose() { return !g_childCloseCheck || g_childCloseCheck(widget()); }

    // The window closes itself: without this the frame would stay behind, empty.
    bool closeFromInside(QCloseEvent* event)
    {
        // A QPointer because the window's own close handler may delete it; the null test below
        // then treats it as not closed.
        QPointer<QWidget> inner = widget();
        if (!checkClose()) {
            event->ignore();
            return true;
        }
        // The window's own close handler decides, once.
        QCloseEvent own;
        m_passClose = true;
        QCoreApplication::sendEvent(inner, &own);
        m_passClose = false;
        if (!inner || !own.isAccepted()) {
            event->ignore();
            return true;
        }
        // The window is closing already, so the frame's close does not ask it again.
        m_checked = true;
        close();
        m_checked = false;
        event->accept();
        return true;
    }

    bool m_passClose = false;
    bool m_checked = false;
};

// Null until AppContext is built, so geometry saving, geometry restoring and the web site lookup
// do nothing before then.
IniFile* mainConfig()
{
    return AppContext::built() ? AppContext::current().config() : nullptr;
}

QString mainNowText()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Menus and the action ranges that decide whether they are shown.
struct MainMenuRange
{
    const char* name;
    int from;
    int to;
};
// A menu is shown when any action code from..to inclusive is visible; for example mi300 is shown
// when one of 301 to 306 is.
const MainMenuRange kMenuRanges[] = {{"mi100", 101, 112}, {"mi200", 201, 206}, {"mi300", 301, 306}, {"mi400", 401, 405},
    {"mi500", 501, 505}, {"mi600", 601, 616}, {"mi700", 701, 711}};
} // namespace

TFrmMain::TFrmMain(QWidget* parent)
    : QMainWindow(parent)
{
    // The build order matters: the actions must exist before the menus, tool bar and navigation
    // bar look them up with action(code), and refreshActions runs last to enable those the
    // registry knows.
    g_mainWindow = this;
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(caption());
    setWindowIcon(AppIcons::icon(QStringLiteral("emblem-package")));

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setBackground(QColor(0x3a, 0x6e, 0xa5));

    registerProgramWindows();
    createActions();
    createMenus();
    createToolBar();
    createNavBar();
    createStatusBar();
    refreshActions();

    // The clock timer is created here but started in showEvent.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TFrmMain::updateClock);

    // F1 in any window opens the guide at that window's section.
    qApp->installEventFilter(new HelpKeyFilter([this](QWidget* w) { openHelpFor(w); }, this));

    // Stored geometry is restored after the default placement, so a saved size and position win.
    DispFormPos(this, 2);
    restoreGeometryFromConfig();
}

TFrmMain::~TFrmMain()
{
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

TFrmMain* TFrmMain::instance()
{
    return g_mainWindow;
}

QString TFrmMain::closeQuestion()
{
    return QStringLiteral("真的要退出“") + productName() + QStringLiteral("”软件吗？");
}

QAction* TFrmMain::makeAction(const QString& objectName, const QString& text, const QString& iconName)
{
    auto* a = new QAction(text, this);
    a->setObjectName(objectName);
    if (!iconName.isEmpty())
        a->setIcon(AppIcons::icon(iconName));
    return a;
}

// Each action carries its code in data() and an object name built from it; all start hidden, and
// triggering one calls runAction with that code.
void TFrmMain::createActions()
{
    for (const ActionInfo& info : Actions::all()) {
        QAction* a = makeAction(QStringLiteral("Action%1").arg(info.code), info.caption);
        a->setIcon(AppIcons::forAction(info.code));
        a->setData(info.code);
        a->setVisible(false); // nothing is shown before a login decides it
        const int code = info.code;
        connect(a, &QAction::triggered, this, [this, code] { runAction(code); });
        m_actions.insert(info.code, a);
    }
}

// Hidden or disabled actions are refused, so no path around the menus runs what the login does not
// grant. A registered handler wins over a window class; with neither, the result is false.
bool TFrmMain::runAction(int code)
{
    QAction* a = action(code);
    if (!a || !a->isEnabled() || !a->isVisible())
        return false;
    if (const WindowRegistry::Handler h = WindowRegistry::handler(code)) {
        h();
        return true;
    }
    const QString cls = WindowRegistry::windowClass(code);
    if (cls.isEmpty())
        return false;
    return openOrRaise(cls, WindowRegistry::factory(code)) != nullptr;
}

// Enablement is recomputed on each registration, so a window registered after start-up enables its
// action.
void TFrmMain::registerWindow(int actionCode, const QString& windowClass, const WindowRegistry::Factory& factory)
{
    WindowRegistry::registerWindow(actionCode, windowClass, factory);
    refreshActions();
}

void TFrmMain::registerHandler(int actionCode, const WindowRegistry::Handler& handler)
{
    WindowRegistry::registerHandler(actionCode, handler);
    refreshActions();
}

// Enabled means registered; visibility is left to SetLimits.
void TFrmMain::refreshActions()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(WindowRegistry::has(it.key()));
}

void TFrmMain::createMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto addMenu = [this, bar](const QString& name, const QString& title) {
        QMenu* m = bar->addMenu(title);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name + QStringLiteral("Action"));
        m_menus.insert(name, m);
        return m;
    };
    // A 0 in a code list stands for a separator.
    auto addCodes = [this](QMenu* m, std::initializer_list<int> codes) {
        for (int code : codes) {
            if (code == 0)
                m->addSeparator();
            else
                m->addAction(action(code));
        }
    };

    QMenu* m100 = addMenu(QStringLiteral("mi100"), QStringLiteral("系统管理"));
    addCodes(m100, {101, 102, 103, 113, 108, 109, 0, 104, 105, 111, 112});
    // The import submenu's own visibility is set per login in SetLimits, apart from the action
    // ranges.
    m_importMenu = m100->addMenu(QStringLiteral("Excel 数据导入"));
    m_importMenu->setObjectName(QStringLiteral("nImport"));
    m_importMenu->setIcon(AppIcons::icon(QStringLiteral("document-open")));
    m_importMenu->menuAction()->setObjectName(QStringLiteral("nImportAction"));
    addCodes(m_importMenu, {106, 107, 110});
    m100->addSeparator();
    QAction* exitAction
        = makeAction(QStringLiteral("miExit"), QStringLiteral("退出系统"), QStringLiteral("application-exit"));
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    m100->addAction(exitAction);

    addCodes(addMenu(QStringLiteral("mi200"), QStringLiteral("基本资料")), {201, 202, 206, 203, 0, 205, 204});
    // The report windows follow, as the report catalog places them.
    auto addReports = [this](QMenu* m) {
        for (int code : ReportCatalog::menuActions(m->title()))
            m->addAction(action(code));
    };
    // A separator is added before the report entries, which the report catalog lists by the menu's
    // title.
    QMenu* m300 = addMenu(QStringLiteral("mi300"), QStringLiteral("仓库收货"));
    addCodes(m300, {301, 302, 303, 304, 305, 0});
    addReports(m300);
    QMenu* m400 = addMenu(QStringLiteral("mi400"), QStringLiteral("仓库出货"));
    addCodes(m400, {401, 402, 403, 404, 0});
    addReports(m400);
    QMenu* m500 = addMenu(QStringLiteral("mi500"), QStringLiteral("其他登记"));
    addCodes(m500, {501, 502, 503, 504, 0});
    addReports(m500);
    addReports(addMenu(QStringLiteral("mi600"), QStringLiteral("报表中心")));
    addReports(addMenu(QStringLiteral("mi700"), QStringLiteral("经营分析")));

    m_windowMenu = addMenu(QStringLiteral("vWindows"), QStringLiteral("窗体"));
    QAction* cascade = makeAction(QStringLiteral("miCascade"), QStringLiteral("重叠"));
    connect(cascade, &QAction::triggered, m_mdi, &QMdiArea::cascadeSubWindows);
    QAction* tileH = makeAction(QStringLiteral("miTileHorizontal"), QStringLiteral("横向重排"));
    connect(tileH, &QAction::triggered, this, &TFrmMain::tileHorizontally);
    QAction* tileV = makeAction(QStringLiteral("miTileVertical"), QStringLiteral("纵向重排"));
    connect(tileV, &QAction::triggered, this, &TFrmMain::tileVertically);
    QAction* next = makeAction(QStringLiteral("miNext"), QStringLiteral("切换"));
    connect(next, &QAction::triggered, m_mdi, &QMdiArea::activateNextSubWindow);
    QAction* closeOne = makeAction(QStringLiteral("miClose"), QStringLiteral("关闭"), QStringLiteral("window-close"));
    connect(closeOne, &QAction::triggered, m_mdi, &QMdiArea::closeActiveSubWindow);
    QAction* closeAll = makeAction(QStringLiteral("miCloseAll"), QStringLiteral("全部关闭"));
    connect(closeAll, &QAction::triggered, this, [this] { closeAllChildren(); });
    m_windowMenu->addAction(cascade);
    m_windowMenu->addAction(tileH);
    m_windowMenu->addAction(tileV);
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(next);
    m_windowMenu->addAction(closeOne);
    m_windowMenu->addAction(closeAll);
    // A snapshot of the fixed entries; fillWindowMenu removes every other action before listing
    // the open windows.
    m_windowMenuFixed = m_windowMenu->actions();
    connect(m_windowMenu, &QMenu::aboutToShow, this, &TFrmMain::fillWindowMenu);

    QMenu* fz = addMenu(QStringLiteral("nFz"), QStringLiteral("辅助功能"));
    // No upgrade tool exists: the entry is shown as in the menu but cannot be chosen.
    QAction* upgrade = makeAction(
        QStringLiteral("miUpgrade"), QStringLiteral("升级工具"), QStringLiteral("software-update-available"));
    upgrade->setEnabled(false);
    QAction* calc = makeAction(
        QStringLiteral("miCalculator"), QStringLiteral("计算器"), QStringLiteral("accessories-calculator"));
    connect(calc, &QAction::triggered, this, &TFrmMain::startCalculator);
    QAction* notepad
        = makeAction(QStringLiteral("miNotepad"), QStringLiteral("记事本"), QStringLiteral("accessories-text-editor"));
    connect(notepad, &QAction::triggered, this, &TFrmMain::startTextEditor);
    QAction* help = makeAction(QStringLiteral("miHelp"), QStringLiteral("软件帮助"), QStringLiteral("help-contents"));
    connect(help, &QAction::triggered, this, &TFrmMain::openHelp);
    QAction* about = makeAction(QStringLiteral("miAbout"), QStringLiteral("关于我们"), QStringLiteral("help-about"));
    connect(about, &QAction::triggered, this, &TFrmMain::showAbout);
    QAction* site
        = makeAction(QStringLiteral("miWebSite"), QStringLiteral("访问我们的网站"), QStringLiteral("web-browser"));
    connect(site, &QAction::triggered, this, &TFrmMain::openWebSite);
    fz->addAction(upgrade);
    fz->addAction(calc);
    fz->addAction(notepad);
    fz->addSeparator();
    fz->addAction(help);
    fz->addAction(about);
    fz->addSeparator();
    fz->addAction(site);
}

// Makes a tool bar button with its own caption that mirrors the target action: visibility and
// enablement are copied now and again on every change of the target, and triggering forwards to
// the target, so runAction applies its checks.
QAction* TFrmMain::proxyFor(int code, const QString& text, const QString& objectName)
{
    QAction* target = action(code);
    QAction* proxy = makeAction(objectName + QStringLiteral("Action"), text);
    proxy->setIcon(target->icon());
    proxy->setToolTip(target->text());
    auto sync = [proxy, target] {
        proxy->setVisible(target->isVisible());
        proxy->setEnabled(target->isEnabled());
    };
    sync();
    connect(target, &QAction::changed, proxy, sync);
    connect(proxy, &QAction::triggered, target, &QAction::trigger);
    return proxy;
}

void TFrmMain::createToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("ToolBar1"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(32, 32));
    auto add = [this](QAction* a, const QString& name) {
        m_toolBar->addAction(a);
        if (QWidget* w = m_toolBar->widgetForAction(a)) {
            w->setObjectName(name);
            w->setMinimumSize(59, 52);
        }
    };
    QAction* nav = makeAction(
        QStringLiteral("ToolButton7Action"), QStringLiteral("导航"), QStringLiteral("preferences-system-windows"));
    // The navigation button shows or hides the bar.
    connect(nav, &QAction::triggered, this, [this] { m_nav->setVisible(!m_nav->isVisible()); });
    add(nav, QStringLiteral("ToolButton7"));
    QAction* relog
        = makeAction(QStringLiteral("ToolButton1Action"), QStringLiteral("重新登录"), QStringLiteral("system-log-out"));
    connect(relog, &QAction::triggered, this, [this] { relogin(); });
    add(relog, QStringLiteral("ToolButton1"));
    m_toolBar->addSeparator();
    add(proxyFor(703, QStringLiteral("库存汇总"), QStringLiteral("ToolButton2")), QStringLiteral("ToolButton2"));
    add(proxyFor(704, QStringLiteral("库存明细"), QStringLiteral("ToolButton3")), QStringLiteral("ToolButton3"));
    add(proxyFor(705, QStringLiteral("库存查询"), QStringLiteral("ToolButton5")), QStringLiteral("ToolButton5"));
    add(proxyFor(706, QStringLiteral("库存报警"), QStringLiteral("ToolButton6")), QStringLiteral("ToolButton6"));
    add(proxyFor(203, QStringLiteral("货品资料"), QStringLiteral("ToolButton8")), QStringLiteral("ToolButton8"));
    m_toolBar->addSeparator();
    QAction* help
        = makeAction(QStringLiteral("ToolButton12Action"), QStringLiteral("帮助"), QStringLiteral("help-browser"));
    connect(help, &QAction::triggered, this, &TFrmMain::openHelp);
    add(help, QStringLiteral("ToolButton12"));
    m_toolBar->addSeparator();
    QAction* closeMain
        = makeAction(QStringLiteral("ToolButton10Action"), QStringLiteral("关闭"), QStringLiteral("application-exit"));
    connect(closeMain, &QAction::triggered, this, &QWidget::close);
    add(closeMain, QStringLiteral("ToolButton10"));
}

void TFrmMain::createNavBar()
{
    m_nav = new NavGroupBar(this);
    m_nav->setObjectName(QStringLiteral("RzGroupBar1"));
    m_nav->setFixedWidth(153);
    struct NavGroupDef
    {
        const char* name;
        const char* caption;
        QList<int> codes;
    };
    const QList<NavGroupDef> groups = {
        {"rzg300", "仓库收货", {301, 302, 303, 304, 305}},
        {"rzg400", "仓库出货", {401, 402, 403, 404}},
        {"rzg500", "其他登记", {501, 502, 503, 504}},
        {"rzg600", "报表中心", {}},
        {"rzg700", "经营分析", {}},
        {"rzg200", "基本资料", {201, 202, 203, 205, 206, 204}},
    };
    // Each group lists its fixed codes and then the report actions the catalog gives for its
    // caption; the report-centre and analysis groups have only the latter.
    for (const NavGroupDef& g : groups) {
        const QString name = QString::fromLatin1(g.name);
        m_nav->addGroup(name, QString::fromUtf8(g.caption));
        // The report windows follow, as the report catalog places them.
        for (int code : g.codes + ReportCatalog::navigationActions(QString::fromUtf8(g.caption)))
            m_nav->addItem(name, action(code));
    }
    m_nav->openGroup(QStringLiteral("rzg300"));
    // The bar sits left of the MDI area in one row.
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralArea"));
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The MDI area moves from the main window into the central widget so it can share a row with
    // the bar.
    m_mdi->setParent(central);
    row->addWidget(m_nav);
    row->addWidget(m_mdi, 1);
    setCentralWidget(central);
}

void TFrmMain::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    // A width of 0 marks the last panel, which stretches and aligns right; panel 1 holds the
    // operator name and panel 3 the clock.
    const int widths[5] = {60, 80, 100, 140, 0};
    const QString texts[5] = {QStringLiteral(" 当前用户"), QString(), QStringLiteral(" 当前日期时间"), QString(),
        QStringLiteral("Kelmora仓库管理软件(网络版)")};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(texts[i], bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        if (widths[i] > 0) {
            l->setMinimumWidth(widths[i]);
            bar->addWidget(l);
        } else {
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            bar->addWidget(l, 1);
        }
        m_panels[i] = l;
    }
}

// An index outside 0..4 gives an empty text here and is ignored by the setter.
QString TFrmMain::statusPanelText(int index) const
{
    return index >= 0 && index < 5 ? m_panels[index]->text() : QString();
}

void TFrmMain::setStatusPanelText(int index, const QString& text)
{
    if (index >= 0 && index < 5)
        m_panels[index]->setText(text);
}

void TFrmMain::updateClock()
{
    m_panels[3]->setText(QLatin1Char(' ') + mainNowText());
}

bool TFrmMain::isActionVisible(int code) const
{
    const QAction* a = action(code);
    return a && a->isVisible();
}

// An administrator sees every action; anyone else sees only the codes granted to the session's
// role. For example, a role granted only 305 shows mi300 and the rzg300 group, and every other
// range menu and its group is hidden.
void TFrmMain::SetLimits()
{
    const Session& s = AppContext::current().who();
    const bool admin = s.isAdmin();
    QSet<int> granted;
    if (!admin)
        granted = LoginService::grantedActions(AppContext::current(), s.partCode);
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setVisible(admin || granted.contains(it.key()));
    // Excel import is for the built-in administrator only, whatever the role grants.
    m_importMenu->menuAction()->setVisible(admin);
    for (const MainMenuRange& r : kMenuRanges) {
        bool any = false;
        // The scan stops at the first visible code.
        for (int code = r.from; code <= r.to && !any; ++code)
            any = isActionVisible(code);
        m_menus.value(QString::fromLatin1(r.name))->menuAction()->setVisible(any);
    }
    // Navigation groups follow their menus; the master-data group always stays.
    for (const char* g : {"300", "400", "500", "600", "700"}) {
        const QString menu = QStringLiteral("mi") + QLatin1String(g);
        m_nav->setGroupVisible(
            QStringLiteral("rzg") + QLatin1String(g), m_menus.value(menu)->menuAction()->isVisible());
    }
    m_nav->setGroupVisible(QStringLiteral("rzg200"), true);
}

// Limits are applied before sessionApplied is emitted, so listeners see the new visibility.
void TFrmMain::applySession()
{
    SetLimits();
    m_panels[1]->setText(QLatin1Char(' ') + AppContext::current().who().operName);
    updateClock();
    emit sessionApplied();
}

bool TFrmMain::relogin()
{
    return TfrmOperLogin::Run(TfrmOperLogin::ReloginMode, this);
}

// A window carrying the class property is matched by it; one without is matched by its meta-object
// class name. The first match in the MDI list is returned.
QMdiSubWindow* TFrmMain::subWindowOf(const QString& windowClass) const
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        QWidget* w = sub->widget();
        if (!w)
            continue;
        const QVariant cls = w->property(kMainWindowClassProperty);
        if (cls.isValid() ? cls.toString() == windowClass : QLatin1String(w->metaObject()->className()) == windowClass)
            return sub;
    }
    return nullptr;
}

QWidget* TFrmMain::findWindow(const QString& windowClass) const
{
    QMdiSubWindow* sub = subWindowOf(windowClass);
    return sub ? sub->widget() : nullptr;
}

// Frames that hold no widget are skipped.
QList<QWidget*> TFrmMain::childWindows() const
{
    QList<QWidget*> out;
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->widget())
            out << sub->widget();
    return out;
}

QWidget* TFrmMain::openOrRaise(const QString& windowClass)
{
    return openOrRaise(windowClass, WindowRegistry::factoryForClass(windowClass));
}

void TFrmMain::setChildCloseCheck(const ChildCloseCheck& check)
{
    g_childCloseCheck = check;
}

// An open window of the class is restored if minimised, raised, activated and focused, and the
// factory is not called. Otherwise a new window is made, marked with the class, set to delete on
// close and put in an MdiChildFrame; a null factory or a null window gives null.
QWidget* TFrmMain::openOrRaise(const QString& windowClass, const WindowRegistry::Factory& factory)
{
    if (QMdiSubWindow* sub = subWindowOf(windowClass)) {
        if (sub->isMinimized())
            sub->showNormal();
        else
            sub->show();
        sub->raise();
        m_mdi->setActiveSubWindow(sub);
        sub->widget()->setFocus();
        return sub->widget();
    }
    if (!factory)
        return nullptr;
    QWidget* w = factory();
    if (!w)
        return nullptr;
    w->setProperty(kMainWindowClassProperty, windowClass);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // A child opened while another is maximised is maximised too, as MDI programs do.
    const QMdiSubWindow* current = m_mdi->currentSubWindow();
    const bool maximised = current && current->isMaximized();
    // A size the window gave itself wins over the frame's guess from the size hint.
    const QSize wanted = w->testAttribute(Qt::WA_Resized) ? w->size() : QSize();
    auto* sub = new MdiChildFrame;
    sub->setWidget(w);
    m_mdi->addSubWindow(sub);
    sub->setWindowIcon(w->windowIcon().isNull() ? windowIcon() : w->windowIcon());
    if (maximised) {
        sub->showMaximized();
        m_mdi->setActiveSubWindow(sub);
        return w;
    }
    w->show();
    sub->show();
    // The frame keeps its border: a window that asked for 600x400 but shows at 500x300 in a
    // 510x330 frame gets a 610x430 frame.
    if (wanted.isValid() && w->size() != wanted)
        sub->resize(wanted + (sub->size() - w->size()));
    // A child never opens partly outside the frame: shrink it to the area and move it in.
    const QSize area = m_mdi->viewport()->size();
    // Skipped while the viewport is 100 pixels or less in either direction. Otherwise, with an
    // 800-wide area, a 610-wide frame at x = 300 moves to x = 190; the size is fitted first, so
    // the upper bound is never below 0.
    if (area.width() > 100 && area.height() > 100) {
        const QSize fitted = sub->size().boundedTo(area);
        if (fitted != sub->size())
            sub->resize(fitted);
        QPoint pos = sub->pos();
        pos.setX(qBound(0, pos.x(), area.width() - sub->width()));
        pos.setY(qBound(0, pos.y(), area.height() - sub->height()));
        sub->move(pos);
    }
    m_mdi->setActiveSubWindow(sub);
    return w;
}

bool TFrmMain::closeAllChildren()
{
    // Closed newest first; each frame runs its close check and may refuse.
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it)
        (*it)->close();
    // Deletion is deferred; count the windows that refused to close.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->isVisible())
            return false;
    return true;
}

// Rebuilt each time the menu is about to show: old window entries are deleted later, then each
// open window is listed in creation order with a number mnemonic, the active one checked.
void TFrmMain::fillWindowMenu()
{
    for (QAction* a : m_windowMenu->actions())
        if (!m_windowMenuFixed.contains(a)) {
            m_windowMenu->removeAction(a);
            a->deleteLater();
        }
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty())
        return;
    m_windowMenu->addSeparator();
    int n = 1;
    for (QMdiSubWindow* sub : subs) {
        QAction* a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] {
            if (sub->isMinimized())
                sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
        });
    }
}

void TFrmMain::tileHorizontally()
{
    tile(Qt::Horizontal);
}

void TFrmMain::tileVertically()
{
    tile(Qt::Vertical);
}

// Windows that are hidden or minimised are left out; maximised ones are restored first.
void TFrmMain::tile(Qt::Orientation orientation)
{
    // Horizontal: full-width bands one below the other; vertical: columns side by side.
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::StackingOrder))
        if (sub->isVisible() && !sub->isMinimized())
            subs << sub;
    if (subs.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
        // The stacking list ends with the topmost window, so reversing puts the active one first.
        QMdiSubWindow* sub = subs[n - 1 - i]; // the active window first
        if (sub->isMaximized())
            sub->showNormal();
        QRect r;
        if (orientation == Qt::Horizontal) {
            // Integer division leaves the remainder to the last band: a height of 700 for 3
            // windows gives bands at 0, 233 and 466, the last 234 high.
            const int h = area.height() / n;
            r = QRect(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int w = area.width() / n;
            r = QRect(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
        sub->setGeometry(r);
    }
}

void TFrmMain::setExitBackup(const ExitBackup& hook)
{
    g_exitBackup = hook;
}

void TFrmMain::setLauncher(const Launcher& launcher)
{
    g_launcher = launcher;
}

void TFrmMain::setUrlOpener(const UrlOpener& opener)
{
    g_urlOpener = opener;
}

// The opener hook, when set, replaces the desktop service.
bool TFrmMain::openUrl(const QUrl& url)
{
    return g_urlOpener ? g_urlOpener(url) : QDesktopServices::openUrl(url);
}

// The first candidate found on the search path wins, so the order of each list below is the order
// of preference.
QString TFrmMain::findProgram(const QStringList& candidates)
{
    for (const QString& c : candidates) {
        const QString path = QStandardPaths::findExecutable(c);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QStringList TFrmMain::calculatorPrograms()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
        QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

QStringList TFrmMain::textEditorPrograms()
{
    return {QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kate"),
        QStringLiteral("kwrite"), QStringLiteral("mousepad"), QStringLiteral("pluma"), QStringLiteral("xed"),
        QStringLiteral("featherpad"), QStringLiteral("leafpad")};
}

// With no program found an information message is shown; otherwise the launcher hook, or a
// detached process, starts it without arguments.
void TFrmMain::startProgram(const QStringList& candidates, const QString& missingText)
{
    const QString program = findProgram(candidates);
    if (program.isEmpty()) {
        ShowMess(missingText, Messenger::Information);
        return;
    }
    if (g_launcher)
        g_launcher(program, {});
    else
        QProcess::startDetached(program, {});
}

void TFrmMain::startCalculator()
{
    startProgram(calculatorPrograms(), QStringLiteral("系统中没有安装计算器程序！"));
}

void TFrmMain::startTextEditor()
{
    startProgram(textEditorPrograms(), QStringLiteral("系统中没有安装文本编辑器程序！"));
}

void TFrmMain::setHelpFolder(const QString& folder)
{
    g_helpFolder = folder;
}

// Three cases: a set help folder is used alone, with no fallback; otherwise index.html beside the
// program; otherwise the built-in pages copied once into a per-run temporary folder. An empty
// result means no guide could be found.
QString TFrmMain::helpFile()
{
    if (!g_helpFolder.isEmpty()) {
        const QString named = QDir(g_helpFolder).absoluteFilePath(QStringLiteral("index.html"));
        return QFile::exists(named) ? named : QString();
    }
    const QString beside = QDir(AppPaths::current().helpDir).absoluteFilePath(QStringLiteral("index.html"));
    if (QFile::exists(beside))
        return beside;
    // Not installed beside the program: a copy of the built-in pages.
    // The folder is this run's own (created 0700 under a fresh name, removed at exit): a fixed
    // shared path could be prepared by another user of the machine.
    static QTemporaryDir dir(QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("kelmora-help-XXXXXX")));
    if (!dir.isValid())
        return QString();
    AppIcons::initResources();
    const QString target = dir.filePath(QStringLiteral("index.html"));
    // The copy runs only while index.html is absent, so later calls reuse the pages; a failed copy
    // gives an empty result, and each copy is made readable and writable by its owner only.
    if (!QFile::exists(target)) {
        const QDir builtIn(QStringLiteral(":/help"));
        for (const QString& name : builtIn.entryList(QDir::Files)) {
            const QString copy = dir.filePath(name);
            if (!QFile::copy(builtIn.filePath(name), copy))
                return QString();
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    return QFile::exists(target) ? target : QString();
}

void TFrmMain::openHelp()
{
    openHelpAt(HelpTopics::home());
}

// The guide window gets the file and topic; when it cannot open, a warning is shown and false
// returned.
bool TFrmMain::openHelpAt(const QString& topic)
{
    if (THelpWindow::openGuide(helpFile(), topic, this))
        return true;
    ShowMess(QStringLiteral("无法打开帮助文件！"), Messenger::Warning);
    return false;
}

void TFrmMain::openHelpFor(QWidget* widget)
{
    // A key that reached the main window's own parts (the MDI area, the tool bar) asks
    // about the child in front, when there is one.
    QWidget* target = widget;
    bool inChild = false;
    // Walks up the parents to learn whether the key came from inside a child frame.
    for (QWidget* w = widget; w && !inChild; w = w->parentWidget())
        inChild = qobject_cast<QMdiSubWindow*>(w) != nullptr;
    if (widget && widget->window() == this && !inChild && m_mdi->activeSubWindow())
        target = m_mdi->activeSubWindow()->widget();
    openHelpAt(HelpTopics::forWidget(target));
}

// Empty for a null widget and for windows not opened through openOrRaise.
QString TFrmMain::windowClassOf(const QWidget* widget)
{
    return widget ? widget->property(kMainWindowClassProperty).toString() : QString();
}

// Read from the config section under WebSite and trimmed; empty when the context is not built.
QString TFrmMain::webSiteAddress()
{
    const IniFile* ini = mainConfig();
    return ini ? ini->readString(kMainConfigSection, QStringLiteral("WebSite")).trimmed() : QString();
}

void TFrmMain::openWebSite()
{
    // Read when chosen, so an address written into Config.ini meanwhile is used.
    const QString address = webSiteAddress();
    if (address.isEmpty()) {
        ShowMess(noWebSiteText(), Messenger::Information);
        return;
    }
    if (!openUrl(QUrl::fromUserInput(address)))
        ShowMess(QStringLiteral("无法打开网站：") + address, Messenger::Warning);
}

void TFrmMain::showAbout()
{
    TFrmAbout about(this);
    DispFormPos(&about, 1);
    about.exec();
}

void TFrmMain::showEvent(QShowEvent* event)
{
    // The title is refreshed on every show; the rest runs once, on the first show the program
    // itself asks for.
    setWindowTitle(caption());
    QMainWindow::showEvent(event);
    if (event->spontaneous() || m_shownOnce)
        return;
    m_shownOnce = true;
    // The desktop widget lives on the MDI viewport and is created only once.
    if (!m_desktop)
        m_desktop = new TFrmBtnImage(m_mdi->viewport());
    m_desktop->show();
    const bool connected = AppContext::built();
    if (connected)
        m_panels[1]->setText(QLatin1Char(' ') + AppContext::current().who().operName);
    updateClock();
    m_timer->start();
    if (connected) {
        const ServiceContext& ctx = AppContext::current();
        // A failed read has been reported; the options keep their values.
        if (!SysOptionsService::load(ctx, ctx.opts(), ctx.config()))
            return;
    }
}

// Closes the children first and fails if any refuses; m_ending then makes closeEvent skip the
// question, the exit record and the backup.
bool TFrmMain::endProgram()
{
    if (!closeAllChildren())
        return false;
    m_ending = true;
    const bool closed = close();
    m_ending = false;
    return closed;
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    if (m_ending) {
        saveGeometryToConfig();
        m_timer->stop();
        event->accept();
        return;
    }
    // Order: confirm, close the children (any may refuse and keep the program open), wait for
    // background tasks, record the exit, maybe back up, then store the geometry.
    if (ShowMess(closeQuestion(), Messenger::Question) != Messenger::Yes) {
        event->ignore();
        return;
    }
    // Children first: a window with unsaved work may refuse, and then the program stays.
    if (!closeAllChildren()) {
        event->ignore();
        return;
    }
    // The closed windows cancelled their work; a write already committing ends
    // first, so nothing is left half written (and the exit backup sees it all).
    BackgroundTask::waitForAll();
    if (AppContext::built()) {
        // A failed exit record is shown, but closing goes on.
        if (QString e; !LoginService::recordExit(AppContext::current(), &e))
            ShowMess(e, Messenger::Warning);
    }
    // The backup is offered only when the hook is set, the context is built, the schedule says a
    // backup is due today and the user agrees.
    if (g_exitBackup && AppContext::built()
        && SysOptionsService::exitBackupDue(AppContext::current().opts().backupSchedule, Clock::today())
        && ShowMess(backupQuestion(), Messenger::Question) == Messenger::Yes)
        g_exitBackup(this);
    saveGeometryToConfig();
    m_timer->stop();
    event->accept();
}

void TFrmMain::saveGeometryToConfig()
{
    // The geometry is stored as base64 text in the config section under MainGeometry.
    if (IniFile* ini = mainConfig())
        ini->writeString(
            kMainConfigSection, QStringLiteral("MainGeometry"), QString::fromLatin1(saveGeometry().toBase64()));
}

void TFrmMain::restoreGeometryFromConfig()
{
    const IniFile* ini = mainConfig();
    if (!ini)
        return;
    const QString g = ini->readString(kMainConfigSection, QStringLiteral("MainGeometry"));
    // An empty or missing entry leaves the default placement.
    if (!g.isEmpty())
        restoreGeometry(QByteArray::fromBase64(g.toLatin1()));
}
