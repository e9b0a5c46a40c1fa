// The pictures of the user guide: the real windows, opened through the main window on a
// new demo database at 1366 × 768, each in the state the guide describes. They are
// written to $KELMORA_SHOTS (scripts/screenshots points it at resources/help/images),
// else into the build tree; the last test fails when a picture a page names was not made.
#include "app/application.h"
#include "app/frmmain.h"
#include "app/frmoperlogin.h"
#include "app/loginservice.h"
#include "app/session.h"
#include "app/windowregistry.h"
#include "data/datamodule.h"
#include "documents/dlggoodxz.h"
#include "documents/entrywindowbase.h"
#include "help/helpwindow.h"
#include "printservices.h"
#include "support/modalwatcher.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/uicontext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {
QString guideDir()
{
    // The help pages and images lie in resources/help, found relative to the test data folder.
    return QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/help"));
}

// Every picture the pages name, as "images/x.png".
QStringList namedPictures()
{
    QStringList out;
    // Captures the src attribute of each img tag; pages that cannot be opened are skipped.
    static const QRegularExpression img(QStringLiteral("<img[^>]*src=\"([^\"]+)\""));
    for (const QFileInfo& page : QDir(guideDir()).entryInfoList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile f(page.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString html = QString::fromUtf8(f.readAll());
        for (auto it = img.globalMatch(html); it.hasNext();)
            out << it.next().captured(1);
    }
    // Duplicates are dropped and the list sorted, so each picture is reported once in a stable
    // order.
    out.removeDuplicates();
    out.sort();
    return out;
}

} // namespace

class TestScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void mainWindow();
    void login();
    void mdiWindows_data();
    void mdiWindows();
    void documentBeingEntered();
    void goodsPicker();
    void dialogs_data();
    void dialogs();
    void printPreview();
    void templateDesigner();
    void helpWindow();
    void everyNamedPictureMade();

private:
    // Grabs a widget into the output folder; open triggers a menu action and maximizes the new
    // window; lastDayWithDocument finds the newest date of a document kind.
    bool save(QWidget* w, const QString& name);
    QMdiSubWindow* open(int code);
    QDate lastDayWithDocument(int kind);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TFrmMain> m_main;
    std::unique_ptr<ScriptedMessenger> m_messenger;
    // Output folder: $KELMORA_SHOTS when set, otherwise help-images next to the build folder.
    QDir m_out;
};

void TestScreenshots::initTestCase()
{
    KelmoraApplication::setup(*qApp);
    m_db = std::make_unique<TestDatabase>(true);
    KELMORA_REQUIRE_DB(*m_db);
    buildAppContext(*m_db);
    QVERIFY(m_db->dataModule().connectFromConfig(m_db->configPath()));
    QVERIFY(LoginService::loadSession(testContext(), QStringLiteral("000"), Session::current()));
    m_messenger = std::make_unique<ScriptedMessenger>();
    // Questions are answered No while pictures are taken, so a prompt never changes the data
    // shown.
    m_messenger->setDefaultAnswer(Messenger::No);

    const QString shots = qEnvironmentVariable("KELMORA_SHOTS");
    m_out.setPath(shots.isEmpty() ? QStringLiteral(KELMORA_BIN_DIR "/../help-images") : shots);
    QVERIFY(QDir().mkpath(m_out.absolutePath()));
    TFrmMain::setHelpFolder(guideDir());
    // The shipped templates, as an installed program prints with them.
    PrintServices::setTemplateFolder(QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr")));

    // The main window is fixed at 1366 × 768 and activated, so every picture of it has the same
    // size.
    m_main = std::make_unique<TFrmMain>();
    m_main->applySession();
    m_main->setGeometry(0, 0, 1366, 768);
    m_main->show();
    QApplication::setActiveWindow(m_main.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TestScreenshots::cleanupTestCase()
{
    if (m_main) {
        // Closing children may ask to confirm; Yes lets them close before the database is dropped.
        m_messenger->setDefaultAnswer(Messenger::Yes);
        m_main->closeAllChildren();
        m_main.reset();
    }
    TFrmMain::setHelpFolder(QString());
    PrintServices::setTemplateFolder(QString());
    m_db.reset();
}

void TestScreenshots::cleanup()
{
    // Yes during the closing, then No again, mirroring initTestCase; deferred deletes are run at
    // once so closed windows are gone before the next test opens its own.
    m_messenger->setDefaultAnswer(Messenger::Yes);
    for (QMdiSubWindow* sub : m_main->mdiArea()->subWindowList())
        sub->showNormal();
    m_main->closeAllChildren();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_messenger->setDefaultAnswer(Messenger::No);
}

bool TestScreenshots::save(QWidget* w, const QString& name)
{
    // Pending events are handled first so layouts and paints are done before grab().
    QCoreApplication::processEvents();
    // 256 colours and the best compression: the pictures are committed and shipped with the
    // program, and windows have few colours (a sixth of the size, no visible loss).
    return w->grab()
        .toImage()
        .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
        .save(m_out.filePath(name), "PNG", 0);
}

QMdiSubWindow* TestScreenshots::open(int code)
{
    // The new window is taken to be the current MDI subwindow; if the action opens none, null is
    // returned and the caller fails.
    m_main->action(code)->trigger();
    QMdiSubWindow* sub = m_main->mdiArea()->currentSubWindow();
    if (sub)
        sub->showMaximized();
    return sub;
}

QDate TestScreenshots::lastDayWithDocument(int kind)
{
    // max(F_Date) comes back as text; its first ten characters form the ISO date. With no document
    // of that kind the text is empty and the date is invalid.
    return QDate::fromString(
        dm().GetSqlStr(QStringLiteral("select max(F_Date) from DepotM where F_Flag = %1").arg(kind)).left(10),
        Qt::ISODate);
}

void TestScreenshots::mainWindow()
{
    QVERIFY(save(m_main.get(), QStringLiteral("main.png")));
}

void TestScreenshots::login()
{
    TfrmOperLogin dlg(TfrmOperLogin::ReloginMode, m_main.get());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(save(&dlg, QStringLiteral("login.png")));
    dlg.reject();
}

void TestScreenshots::mdiWindows_data()
{
    QTest::addColumn<int>("code");
    for (int code : WindowRegistry::mdiActions())
        QTest::addRow("%d", code) << code;
}

void TestScreenshots::mdiWindows()
{
    QFETCH(int, code);
    QMdiSubWindow* sub = open(code);
    QVERIFY2(sub, qPrintable(QString::number(code)));
    // A document window shows the last day one of its documents was made.
    if (auto* entry = qobject_cast<TEntryWindowBase*>(sub->widget())) {
        const QDate day = lastDayWithDocument(entry->kind());
        // Without a document of that kind the window keeps its default list date.
        if (day.isValid())
            entry->setListDate(day);
    }
    // A report shows what its 查询 builds.
    if (auto* query = sub->widget()->findChild<QToolButton*>(QStringLiteral("tbQuery")); query && query->isEnabled())
        query->click();
    QTest::qWait(50);
    QVERIFY(save(m_main.get(), QStringLiteral("w%1.png").arg(code)));
}

void TestScreenshots::documentBeingEntered()
{
    // Action 402 opens a document window; a new document is started so the entry state is
    // pictured.
    QMdiSubWindow* sub = open(402);
    QVERIFY(sub);
    auto* entry = qobject_cast<TEntryWindowBase*>(sub->widget());
    QVERIFY(entry);
    entry->tbNewClick();
    QVERIFY(!entry->isBrowsing());
    // Each box is filled only when the window has it; the handler is chosen only when a second
    // entry exists beyond the first.
    if (auto* depot = entry->findChild<QComboBox*>(QStringLiteral("cbbDepot")))
        depot->setCurrentText(QStringLiteral("门市仓"));
    if (auto* client = entry->findChild<QLineEdit*>(QStringLiteral("cbeClient")))
        client->setText(QStringLiteral("华联超市"));
    if (auto* handler = entry->findChild<QComboBox*>(QStringLiteral("cbbEmpName")); handler && handler->count() > 1)
        handler->setCurrentIndex(1);
    QStringList goods;
    // At most four active goods (flag null or 0), in code order, become the document's lines.
    QVERIFY(dm().FillList(
        QStringLiteral("select F_Code from t_goods where coalesce(F_Flag, 0) = 0 order by F_Code limit 4"), goods));
    QVERIFY(!goods.isEmpty());
    for (const QString& code : goods)
        QVERIFY(entry->addPickedGood(code));
    QVERIFY(save(m_main.get(), QStringLiteral("sales-edit.png")));
    // The new document is cancelled after the picture, so nothing is saved to the demo database.
    entry->tbCancelClick();
}

void TestScreenshots::goodsPicker()
{
    QMdiSubWindow* sub = open(402);
    QVERIFY(sub);
    auto* entry = qobject_cast<TEntryWindowBase*>(sub->widget());
    QVERIFY(entry);
    entry->tbNewClick();
    TDlgGoodXz dlg(entry);
    dlg.setMode(entry->kind());
    dlg.setTarget(entry);
    dlg.prepare();
    dlg.selectTreeNode(0);
    dlg.queryGoods();
    dlg.resize(1000, 640);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(dlg.goodsCount() > 0);
    // The stock build runs on after the goods are shown; QTRY_VERIFY waits until it has finished.
    QTRY_VERIFY(!dlg.stockBuilding()); // the picture without the build's bar
    QVERIFY(save(&dlg, QStringLiteral("picker.png")));
    dlg.reject();
    entry->tbCancelClick();
}

void TestScreenshots::dialogs_data()
{
    QTest::addColumn<int>("code");
    // Menu actions that open a modal dialog; each is saved as d<code>.png.
    for (int code : {101, 102, 103, 104, 105, 106, 108, 109, 112, 204, 205})
        QTest::addRow("%d", code) << code;
}

void TestScreenshots::dialogs()
{
    QFETCH(int, code);
    bool saved = false;
    // The watcher calls the lambda when a modal widget appears, 100 ms later, and the dialog stays
    // modal while it runs.
    ModalWatcher watcher(
        [&](QWidget* w) {
            // The connection settings as the guide explains them: a server shared by the workstations.
            if (auto* server = w->findChild<QAbstractButton*>(QStringLiteral("rbServer"))) {
                server->click();
                const QList<std::pair<const char*, const char*>> fields {
                    {"edtServer", "192.168.1.10:5432"}, {"edtDatabase", "stock"}, {"edtUser", "kelmora"}};
                for (const auto& [name, text] : fields)
                    if (auto* e = w->findChild<QLineEdit*>(QLatin1String(name)))
                        e->setText(QString::fromUtf8(text));
            }
            saved = save(w, QStringLiteral("d%1.png").arg(code));
        },
        100); // let it finish painting and filling
    // trigger() returns after the modal dialog closes, so watcher.seen() and saved are checked
    // afterwards.
    m_main->action(code)->trigger();
    QVERIFY(watcher.seen());
    QVERIFY(saved);
}

void TestScreenshots::printPreview()
{
    QMdiSubWindow* sub = open(301);
    QVERIFY(sub);
    auto* entry = qobject_cast<TEntryWindowBase*>(sub->widget());
    QVERIFY(entry);
    entry->setListDate(lastDayWithDocument(1));
    // Top-level widgets are recorded before printing, so the preview is found as a new visible
    // widget of class ReportPreview.
    const QWidgetList tops = QApplication::topLevelWidgets();
    const QSet<QWidget*> before(tops.cbegin(), tops.cend());
    entry->printTemplate(0);
    QWidget* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!before.contains(w) && w->isVisible() && qstrcmp(w->metaObject()->className(), "ReportPreview") == 0)
            preview = w;
    QVERIFY(preview);
    preview->resize(1100, 720);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QTest::qWait(100);
    QVERIFY(save(preview, QStringLiteral("preview.png")));
    preview->close();
}

void TestScreenshots::templateDesigner()
{
    QMdiSubWindow* sub = open(301);
    QVERIFY(sub);
    auto* entry = qobject_cast<TEntryWindowBase*>(sub->widget());
    QVERIFY(entry);
    entry->setListDate(lastDayWithDocument(1));
    bool saved = false;
    ModalWatcher watcher(
        [&](QWidget* w) {
            w->resize(1200, 740);
            QTest::qWait(100);
            saved = save(w, QStringLiteral("designer.png"));
        },
        100); // let it finish painting and filling
    // The designer opens modally; the watcher resizes it and saves the picture while it is shown.
    entry->designTemplate(0);
    QVERIFY(watcher.seen());
    QVERIFY(saved);
}

void TestScreenshots::helpWindow()
{
    // The guide as it will be, with the pictures just made.
    QTemporaryDir guide;
    QVERIFY(guide.isValid());
    // The pages are copied to a temporary folder and the images link points at the output folder,
    // so the help shows the pictures just made.
    for (const QFileInfo& f : QDir(guideDir()).entryInfoList(QDir::Files))
        QVERIFY(QFile::copy(f.absoluteFilePath(), guide.filePath(f.fileName())));
    QVERIFY(QFile::link(m_out.absolutePath(), guide.filePath(QStringLiteral("images"))));
    TFrmMain::setHelpFolder(guide.path());
    QVERIFY(m_main->openHelpAt(QStringLiteral("documents.html#entering")));
    THelpWindow* help = THelpWindow::instance();
    QVERIFY(help);
    help->resize(1200, 720);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // Laid out again at this size: bring the section's heading back to the top.
    QVERIFY(help->showTopic(QStringLiteral("documents.html#entering")));
    QTest::qWait(100);
    QVERIFY(save(help, QStringLiteral("help.png")));
    help->close();
    // The shipped help folder is set again for the tests that follow.
    TFrmMain::setHelpFolder(guideDir());
}

void TestScreenshots::everyNamedPictureMade()
{
    const QStringList named = namedPictures();
    QVERIFY(!named.isEmpty());
    QStringList missing;
    // Pictures are looked up by file name alone in the output folder, whatever folder the page
    // names; this test depends on being declared last so every picture is made before it runs.
    for (const QString& picture : named)
        if (!QFileInfo::exists(m_out.filePath(QFileInfo(picture).fileName())))
            missing << picture;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not produced: ") + missing.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
