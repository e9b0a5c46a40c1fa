/*
 * Drives the report preview and template designer end to end against a writable copy of one
 * shipped template. Each test builds a ReportEngine through PrintServices::documentEngine from
 * synthetic header and line data sets. It then opens a preview or designer on that engine, drives
 * it through its methods or synthetic mouse events, and checks the template, the undo stack or the
 * files written. init recopies the template into a temporary folder that PrintServices reads from.
 * cleanup resets the dialog hooks and template folders so no test sees another's state. File
 * dialogs are replaced by hooks that return chosen paths, messages go to a ScriptedMessenger, and
 * KeepPresenter keeps designers opened by documentDesign alive for inspection.
 */
#include "app/messenger.h"
#include "print/printservices.h"
#include "print/reportrenderer.h"
#include "printui/designercanvas.h"
#include "printui/printfiledialogs.h"
#include "printui/printpresenter.h"
#include "printui/reportpreview.h"
#include "printui/templatedesigner.h"
#include "support/scriptedmessenger.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

namespace {
// Builds a one-row header data set with the ten fields the template's header expressions read;
// Memo3's prepared text later contains this row's F_Code value.
ReportDataSet designerHeader()
{
    ReportDataSet dm({QStringLiteral("F_Code"), QStringLiteral("F_Depot"), QStringLiteral("F_Client"),
        QStringLiteral("F_MakeDate"), QStringLiteral("F_Date"), QStringLiteral("F_Maker"), QStringLiteral("F_Auditer"),
        QStringLiteral("F_EmpName"), QStringLiteral("F_OldCode"), QStringLiteral("F_Mem")});
    dm.addRow({QStringLiteral("CGD20240115001"), QStringLiteral("一号仓库"), QStringLiteral("华南五金"),
        QStringLiteral("2024-01-15 00:00:00"), QStringLiteral("2024-01-15 00:00:00"), QStringLiteral("张三"), QString(),
        QStringLiteral("王五"), QString(), QString()});
    return dm;
}

// Builds n line rows with codes HP1..HPn and fixed amount, price and total, so the caller picks
// the row count; the tests rely on 7 rows giving exactly two pages.
ReportDataSet designerLines(int n)
{
    ReportDataSet dd(
        {QStringLiteral("F_GoodCode"), QStringLiteral("F_GoodName"), QStringLiteral("F_Spec"), QStringLiteral("F_Unit"),
            QStringLiteral("F_Amount"), QStringLiteral("F_Price"), QStringLiteral("F_TotalPrice")});
    for (int i = 1; i <= n; ++i)
        dd.addRow({QStringLiteral("HP%1").arg(i), QStringLiteral("螺丝%1").arg(i), QStringLiteral("M3"),
            QStringLiteral("盒"), 2.0, 5.0, 10.0});
    return dd;
}

// Sends the event synchronously to w; the changed button is always Left, while buttons carries the
// held state, which is why a release passes NoButton and a press or move passes LeftButton.
void sendMouse(QWidget* w, QEvent::Type type, const QPointF& pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Presses at from, moves in steps to to, releases.
void drag(QWidget* w, const QPointF& from, const QPointF& to)
{
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Four moves, each a quarter further: from (0,0) to (100,40) goes through (25,10), (50,20),
    // (75,30) and (100,40), so the release happens where the last move ended.
    for (int i = 1; i <= 4; ++i)
        sendMouse(w, QEvent::MouseMove, from + (to - from) * i / 4.0, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Linear search by object name; returns a pointer into page.items, valid only while that page
// lives, or nullptr when no item matches; with duplicate names the first wins.
const PreparedItem* findItem(const PreparedPage& page, const QString& name)
{
    for (const auto& it : page.items)
        if (it.object.name == name)
            return &it;
    return nullptr;
}

void keepScreenshot(QWidget* w, const QString& name)
{
    // Screenshots are written only when this environment variable names a folder, so ordinary runs
    // leave no images behind; a failed save is ignored.
    const QString keep = qEnvironmentVariable("KELMORA_KEEP_OUTPUT");
    if (!keep.isEmpty())
        w->grab().save(QDir(keep).filePath(name));
}
} // namespace

class TestDesigner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void previewNavigatesAndSaves();
    void moveFieldChangeFontSaveAndPreview();
    void undoRedoOfEdits();
    void dragBetweenBandsAndBandHeight();
    void insertFieldFromTree();
    void pictureFromFile();
    void closeWithChangesAsks();
    void blankTemplateFromDesign();
    void savedTemplateOutlivesShippedCopy();

private:
    // Lives for the whole test case; every init recopies the template into it, so a template saved
    // by one test never reaches the next.
    QTemporaryDir m_dir;
    // Path of the writable template copy that designers open and save over.
    QString m_file;
};

void TestDesigner::initTestCase()
{
    // Installed once before any test; KeepPresenter later swaps the presenter instance for the
    // length of one test and restores it.
    PrintPresenter::install();
    QVERIFY(m_dir.isValid());
}

void TestDesigner::init()
{
    const QString src = QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr/frCaigouInDept.fr3"));
    m_file = QDir(m_dir.path()).filePath(QStringLiteral("frCaigouInDept.fr3"));
    // QFile::copy does not overwrite an existing file, and an earlier test may have saved over
    // this copy, so it is removed first.
    QFile::remove(m_file);
    QVERIFY(QFile::copy(src, m_file));
    // Makes the copy owner-readable and writable whatever permissions it got, so saveTemplate can
    // write to it.
    QFile(m_file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Template lookup by base name now finds the copy in the temporary folder.
    PrintServices::setTemplateFolder(m_dir.path());
}

void TestDesigner::cleanup()
{
    // The hooks set by tests capture that test's locals by reference, so they are cleared before
    // those locals go out of scope.
    PrintFileDialogs::setSaveHook({});
    PrintFileDialogs::setOpenHook({});
    PrintServices::setTemplateFolder(QString());
    PrintServices::setUserTemplateFolder(QString());
}

void TestDesigner::previewNavigatesAndSaves()
{
    ReportEngine engine;
    QVERIFY(
        PrintServices::documentEngine(QStringLiteral("frCaigouInDept"), designerHeader(), designerLines(7), engine));
    ReportPreview preview(engine);
    preview.show();
    QCOMPARE(preview.objectName(), QStringLiteral("frmPreview"));
    auto* label = preview.findChild<QLabel*>(QStringLiteral("lblPage"));
    QVERIFY(label);
    QCOMPARE(preview.prepared().pageCount(), 2);
    QCOMPARE(label->text(), QStringLiteral("第 1 / 2 页"));
    auto* next = preview.findChild<QToolButton*>(QStringLiteral("btnNext"));
    auto* prior = preview.findChild<QToolButton*>(QStringLiteral("btnPrior"));
    // On the first page there is nothing before it; after one click the current page index is 1,
    // zero-based, which is the last page, so next is disabled.
    QVERIFY(!prior->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(label->text(), QStringLiteral("第 2 / 2 页"));
    QVERIFY(!next->isEnabled());
    keepScreenshot(&preview, QStringLiteral("preview.png"));

    // Returned without an extension; the existence check below expects saveAsPdf to append .pdf.
    const QString pdf = QDir(m_dir.path()).filePath(QStringLiteral("out"));
    QString askedFilter;
    // Records the filter the preview asks with, so the test can check that the dialog offers PDF
    // files.
    PrintFileDialogs::setSaveHook([&](const QString&, const QString&, const QString& filter) {
        askedFilter = filter;
        return pdf;
    });
    QVERIFY(preview.saveAsPdf());
    QVERIFY(askedFilter.contains(QStringLiteral("*.pdf")));
    QVERIFY(QFileInfo::exists(pdf + QStringLiteral(".pdf")));
    QFile f(pdf + QStringLiteral(".pdf"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A PDF file begins with the %PDF marker, so only the first bytes are read.
    QVERIFY(f.read(5).startsWith("%PDF"));

    // Every export kind writes its file; a cancelled dialog writes nothing.
    for (const QString& kind :
        {QStringLiteral("png"), QStringLiteral("html"), QStringLiteral("csv"), QStringLiteral("txt")}) {
        const QString file = QDir(m_dir.path()).filePath(QStringLiteral("export.") + kind);
        PrintFileDialogs::setSaveHook([&](const QString&, const QString&, const QString&) { return file; });
        QVERIFY2(preview.exportAs(kind), qPrintable(kind));
        // PNG export of this two-page report writes numbered files per page; export_2.png is the
        // second page's file, so its existence is what is checked.
        if (kind == QLatin1String("png"))
            QVERIFY(QFileInfo::exists(QDir(m_dir.path()).filePath(QStringLiteral("export_2.png"))));
        else
            QVERIFY(QFileInfo(file).size() > 0);
    }
    // An empty path stands for a cancelled dialog; exportAs must then return false and write
    // nothing.
    PrintFileDialogs::setSaveHook([](const QString&, const QString&, const QString&) { return QString(); });
    QVERIFY(!preview.exportAs(QStringLiteral("pdf")));

    preview.setZoom(2.0);
    // At zoom 2 the page view widget itself grows past 1500 px wide.
    QVERIFY(preview.findChild<QWidget*>(QStringLiteral("PageView"))->width() > 1500);
}

void TestDesigner::moveFieldChangeFontSaveAndPreview()
{
    ReportEngine engine;
    QVERIFY(
        PrintServices::documentEngine(QStringLiteral("frCaigouInDept"), designerHeader(), designerLines(3), engine));
    // Prepared once with the unedited template to record Memo3's starting x on the page.
    const PreparedItem* before = findItem(engine.prepare().pages[0], QStringLiteral("Memo3"));
    QVERIFY(before);
    QCOMPARE(before->text, QStringLiteral("单据编号：CGD20240115001"));
    const double oldX = before->rect.x();

    TemplateDesigner designer(engine, m_file);
    designer.show();
    QVERIFY(designer.selectObject(QStringLiteral("Memo3")));
    DesignerCanvas* canvas = designer.canvas();
    const QRectF r = canvas->objectRect(designer.selectedBand(), canvas->selectedObject());
    // Pixels per millimetre is zoom times DPI over 25.4; at zoom 1 and 96 DPI that is about 3.78,
    // so 20 mm is about 75.6 px.
    const double pxPerMm = canvas->zoom() * canvas->logicalDpiX() / 25.4;
    // Drag 20 mm to the right and 2 mm down.
    drag(canvas, r.center(), r.center() + QPointF(20 * pxPerMm, 2 * pxPerMm));
    // The whole press, move and release sequence records a single undo step, not one per move
    // event.
    QCOMPARE(designer.undoStack()->count(), 1);
    const ReportObject* o = designer.selectedObject();
    QVERIFY(o);
    QCOMPARE(o->name, QStringLiteral("Memo3"));
    // Geometry is in millimetres; expecting about 20 after a 20 mm drag presumes Memo3 started at
    // x 0, with 0.5 mm allowed for pixel rounding.
    QVERIFY(qAbs(o->geometry.x() - 20) <= 0.5);
    auto* spX = designer.findChild<QDoubleSpinBox*>(QStringLiteral("spX"));
    QCOMPARE(spX->value(), o->geometry.x());

    // Font through the property panel.
    designer.findChild<QComboBox*>(QStringLiteral("cbFont"))->setCurrentText(QStringLiteral("黑体"));
    designer.findChild<QDoubleSpinBox*>(QStringLiteral("spFontSize"))->setValue(12);
    designer.findChild<QCheckBox*>(QStringLiteral("chkBold"))->setChecked(true);
    QCOMPARE(designer.selectedObject()->fontFamily, QStringLiteral("黑体"));
    QCOMPARE(designer.selectedObject()->fontSize, 12.0);
    QVERIFY(designer.selectedObject()->bold);
    const double newX = designer.selectedObject()->geometry.x();
    keepScreenshot(&designer, QStringLiteral("designer.png"));

    // The designer's preview shows the unsaved edit.
    designer.previewReport();
    auto* inDesigner = designer.findChild<ReportPreview*>();
    QVERIFY(inDesigner);
    const PreparedItem* shown = findItem(inDesigner->prepared().pages[0], QStringLiteral("Memo3"));
    QVERIFY(shown);
    QCOMPARE(shown->object.fontFamily, QStringLiteral("黑体"));
    inDesigner->close();

    QVERIFY(designer.saveTemplate());
    // A successful save marks the undo stack clean.
    QVERIFY(designer.undoStack()->isClean());

    // The next print loads the saved template and shows the change.
    ReportEngine again;
    // A fresh engine rereads the template from the folder, so it only sees the edit if
    // saveTemplate wrote it.
    QVERIFY(PrintServices::documentEngine(QStringLiteral("frCaigouInDept"), designerHeader(), designerLines(3), again));
    const PreparedReport pr = again.prepare();
    const PreparedItem* after = findItem(pr.pages[0], QStringLiteral("Memo3"));
    QVERIFY(after);
    QCOMPARE(after->text, QStringLiteral("单据编号：CGD20240115001"));
    QCOMPARE(after->object.fontFamily, QStringLiteral("黑体"));
    QCOMPARE(after->object.fontSize, 12.0);
    QVERIFY(after->object.bold);
    // The prepared x is the original page x plus the new geometry x, consistent with Memo3
    // starting at 0: an old x of 10 and a new x of 20 give 30.
    QVERIFY(qAbs(after->rect.x() - (oldX + newX)) < 0.01);
    if (const QString keep = qEnvironmentVariable("KELMORA_KEEP_OUTPUT"); !keep.isEmpty()) {
        ReportRenderer::exportPdf(pr, QDir(keep).filePath(QStringLiteral("after-design.pdf")));
        ReportPreview p2(again);
        p2.show();
        keepScreenshot(&p2, QStringLiteral("preview-after.png"));
    }
}

void TestDesigner::undoRedoOfEdits()
{
    ReportEngine engine;
    QVERIFY(
        PrintServices::documentEngine(QStringLiteral("frCaigouInDept"), designerHeader(), designerLines(1), engine));
    TemplateDesigner designer(engine, m_file);
    // Snapshot compared after undoing every step.
    const ReportTemplate original = designer.reportTemplate();
    QVERIFY(designer.selectObject(QStringLiteral("Memo2")));
    auto* text = designer.findChild<QPlainTextEdit*>(QStringLiteral("edText"));
    text->setPlainText(QStringLiteral("采购入库单（二联）"));
    // Both edits land in the same text field, so they merge into one undo step.
    text->setPlainText(QStringLiteral("采购入库单（三联）"));
    // Typing in one field is one step.
    QCOMPARE(designer.undoStack()->count(), 1);
    designer.findChild<QCheckBox*>(QStringLiteral("chkFrameLeft"))->setChecked(true);
    designer.addObject(ReportObject::Line);
    designer.addBand(ReportBand::Summary);
    // One text step, the frame change, the new line and the new band make four.
    QCOMPARE(designer.undoStack()->count(), 4);
    const int bands = int(designer.reportTemplate().bands.size());
    QCOMPARE(designer.reportTemplate().bands[bands - 2].type, ReportBand::Summary); // before the page footer
    // addBand left the new band selected, so this removes it again.
    designer.deleteSelection(); // the new band
    QCOMPARE(int(designer.reportTemplate().bands.size()), bands - 1);
    const ReportTemplate edited = designer.reportTemplate();
    // Undo everything, then redo everything; the template must equal the snapshot at each end.
    while (designer.undoStack()->canUndo())
        designer.undoStack()->undo();
    QVERIFY(designer.reportTemplate() == original);
    while (designer.undoStack()->canRedo())
        designer.undoStack()->redo();
    QVERIFY(designer.reportTemplate() == edited);
    QVERIFY(designer.selectObject(QStringLiteral("Memo2")));
    QCOMPARE(designer.selectedObject()->text, QStringLiteral("采购入库单（三联）"));
    QCOMPARE(designer.selectedObject()->frame, int(ReportObject::FrameLeft));
}

void TestDesigner::dragBetweenBandsAndBandHeight()
{
    ReportEngine engine;
    QVERIFY(
        PrintServices::documentEngine(QStringLiteral("frCaigouInDept"), designerHeader(), designerLines(1), engine));
    TemplateDesigner designer(engine, m_file);
    designer.show();
    DesignerCanvas* canvas = designer.canvas();
    // The page header (band 0) gets 6 mm taller by dragging its lower edge.
    const double oldHeight = designer.reportTemplate().bands[0].height;
    const QRectF area = canvas->bandArea(0);
    const double pxPerMm = canvas->zoom() * canvas->logicalDpiX() / 25.4;
    // Pressing exactly on the band's lower edge grabs its resize handle rather than an object.
    drag(canvas, QPointF(area.center().x(), area.bottom()), QPointF(area.center().x(), area.bottom() + 6 * pxPerMm));
    QVERIFY(qAbs(designer.reportTemplate().bands[0].height - (oldHeight + 6)) <= 0.5);
    // The maker (page footer) dragged up into the totals band moves there.
    QVERIFY(designer.selectObject(QStringLiteral("Memo31")));
    const int fromBand = designer.selectedBand();
    QCOMPARE(designer.reportTemplate().bands[fromBand].type, ReportBand::PageFooter);
    const QRectF r = canvas->objectRect(fromBand, canvas->selectedObject());
    // The band directly above the page footer; the check after the drop expects it to be the data
    // footer.
    const QRectF target = canvas->bandArea(fromBand - 1);
    // Dropped 3 mm below the target band's top so the object's centre lands inside that band.
    drag(canvas, r.center(), QPointF(r.center().x(), target.top() + 3 * pxPerMm));
    QVERIFY(designer.selectObject(QStringLiteral("Memo31")));
    QCOMPARE(designer.reportTemplate().bands[designer.selectedBand()].type, ReportBand::DataFooter);
    // The resize and the move are two steps; undoing only the move puts the object back in the
    // page footer.
    QCOMPARE(designer.undoStack()->count(), 2);
    designer.undoStack()->undo();
    QVERIFY(designer.selectObject(QStringLiteral("Memo31")));
    QCOMPARE(designer.reportTemplate().bands[designer.selectedBand()].type, ReportBand::PageFooter);
}

void TestDesigner::insertFieldFromTree()
{
    ReportEngine engine;
    QVERIFY(
        PrintServices::documentEngine(QStringLiteral("frCaigouInDept"), designerHeader(), designerLines(1), engine));
    TemplateDesigner designer(engine, m_file);
    // With a band selected and no object, insertExpression creates a text object holding the
    // expression; the second call appends to that object's text.
    designer.selectBand(0);
    designer.insertExpression(QStringLiteral("[frxDM.F_Maker]"));
    const ReportObject* o = designer.selectedObject();
    QVERIFY(o);
    QCOMPARE(o->text, QStringLiteral("[frxDM.F_Maker]"));
    designer.insertExpression(QStringLiteral(" [PageMaxRow]"));
    QCOMPARE(designer.selectedObject()->text, QStringLiteral("[frxDM.F_Maker] [PageMaxRow]"));
    // The data tree lists the header set, the line set and a custom variables group at top level.
    auto* tree = designer.findChild<QTreeWidget*>(QStringLiteral("trData"));
    QVERIFY(tree);
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    QVERIFY(tops.contains(QStringLiteral("frxDM")));
    QVERIFY(tops.contains(QStringLiteral("frxDD")));
    QVERIFY(tops.contains(QStringLiteral("自定义变量")));
}

void TestDesigner::pictureFromFile()
{
    ReportEngine engine;
    QVERIFY(
        PrintServices::documentEngine(QStringLiteral("frCaigouInDept"), designerHeader(), designerLines(1), engine));
    TemplateDesigner designer(engine, m_file);
    designer.selectBand(0);
    const QString png = QDir(m_dir.path()).filePath(QStringLiteral("logo.png"));
    // A small 8×4 image makes the stored picture's size exactly checkable.
    QImage logo(8, 4, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    QVERIFY(logo.save(png));
    PrintFileDialogs::setOpenHook([&](const QString&, const QString&, const QString&) { return png; });
    designer.addObject(ReportObject::Picture);
    QVERIFY(designer.selectedObject());
    QCOMPARE(designer.selectedObject()->type, ReportObject::Picture);
    QCOMPARE(designer.selectedObject()->picture.size(), QSize(8, 4));
    // A file that is no picture is refused with a message, nothing added.
    PrintFileDialogs::setOpenHook([&](const QString&, const QString&, const QString&) { return m_file; });
    // Created after the first picture was added, so its count covers only the refusal.
    ScriptedMessenger messenger;
    const int steps = designer.undoStack()->count();
    designer.addObject(ReportObject::Picture);
    QCOMPARE(designer.undoStack()->count(), steps);
    QCOMPARE(messenger.count(), 1);
}

void TestDesigner::closeWithChangesAsks()
{
    // Keeps the file's bytes from before any designer runs, to prove that answering No writes
    // nothing.
    const QByteArray saved = [&] {
        QFile f(m_file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ReportEngine engine;
    QVERIFY(
        PrintServices::documentEngine(QStringLiteral("frCaigouInDept"), designerHeader(), designerLines(1), engine));
    {
        ScriptedMessenger messenger;
        // Answering No to the question on reject discards the unsaved band.
        messenger.setNextAnswer(Messenger::No);
        TemplateDesigner designer(engine, m_file);
        designer.addBand(ReportBand::Summary);
        designer.reject();
        QCOMPARE(messenger.count(), 1);
        QCOMPARE(messenger.lastKind(), int(Messenger::Question));
    }
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), saved);
    f.close();
    {
        ScriptedMessenger messenger;
        // Answering Yes saves on reject, so the new Summary band reaches the file.
        messenger.setNextAnswer(Messenger::Yes);
        TemplateDesigner designer(engine, m_file);
        designer.addBand(ReportBand::Summary);
        designer.reject();
    }
    ReportTemplate t;
    QVERIFY(t.load(m_file));
    // The Summary band is inserted second to last, before the page footer.
    QCOMPARE(t.bands[t.bands.size() - 2].type, ReportBand::Summary);
}

namespace {
// A presenter that keeps the designer open instead of running it modally.
class KeepPresenter : public ReportPresenter
{
public:
    // Remembers the current presenter and installs itself; the destructor restores it, so this
    // object must not outlive the test that made it.
    KeepPresenter()
        : m_previous(ReportPresenter::instance())
    {
        ReportPresenter::setInstance(this);
    }
    ~KeepPresenter() override { ReportPresenter::setInstance(m_previous); }
    void preview(const ReportEngine&) override { }
    void design(const ReportEngine& engine, const QString& fileName) override
    {
        // Keeps the designer alive instead of running it modally; a second design call replaces
        // the first designer.
        designer = std::make_unique<TemplateDesigner>(engine, fileName);
    }
    std::unique_ptr<TemplateDesigner> designer;

private:
    ReportPresenter* m_previous;
};

QByteArray fileBytes(const QString& file)
{
    QFile f(file);
    // Returns empty bytes when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

void TestDesigner::blankTemplateFromDesign()
{
    KeepPresenter presenter;
    QTemporaryDir empty;
    // Neither folder exists yet, so no template is found anywhere.
    PrintServices::setTemplateFolder(empty.filePath(QStringLiteral("Qr")));
    PrintServices::setUserTemplateFolder(empty.filePath(QStringLiteral("user/Qr")));
    // With no template file, the designer opens on a template with no bands.
    QVERIFY(PrintServices::documentDesign(QStringLiteral("frPandianInDept2"), designerHeader(), designerLines(1)));
    QVERIFY(presenter.designer);
    TemplateDesigner& d = *presenter.designer;
    QVERIFY(d.reportTemplate().bands.isEmpty());
    d.addBand(ReportBand::PageHeader);
    d.addObject(ReportObject::Text);
    d.insertExpression(QStringLiteral("[sCurKHname]"));
    QVERIFY(d.saveTemplate());
    // Saving creates the user's folder; the shipped one stays as it was.
    QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("Qr/frPandianInDept2.fr3"))));
    ReportTemplate t;
    QVERIFY(t.load(empty.filePath(QStringLiteral("user/Qr/frPandianInDept2.fr3"))));
    QCOMPARE(t.bands.size(), 1);
    QCOMPARE(t.bands[0].objects.size(), 1);
    // The new text object's default text is kept and the inserted expression is appended to it.
    QCOMPARE(t.bands[0].objects[0].text, QStringLiteral("文本[sCurKHname]"));
    // The saved blank template carries a PageMaxRow variable with the value 5.
    QCOMPARE(t.variable(QStringLiteral("PageMaxRow"))->value, QStringLiteral("5"));
}

void TestDesigner::savedTemplateOutlivesShippedCopy()
{
    KeepPresenter presenter;
    QTemporaryDir user;
    // Only the user folder is redirected; the shipped folder is still the one init set up.
    PrintServices::setUserTemplateFolder(user.path());
    const QByteArray shipped = fileBytes(m_file);
    QVERIFY(PrintServices::documentDesign(QStringLiteral("frCaigouInDept"), designerHeader(), designerLines(2)));
    QVERIFY(presenter.designer);
    TemplateDesigner& d = *presenter.designer;
    // The designer targets the user folder even though only the shipped copy exists.
    QCOMPARE(d.fileName(), user.filePath(QStringLiteral("frCaigouInDept.fr3")));
    d.modifyTemplate([](ReportTemplate& t) { t.page.marginLeft = 23; }, QStringLiteral("margin"));
    QVERIFY(d.saveTemplate());
    // Saving leaves the shipped copy byte for byte unchanged.
    QCOMPARE(fileBytes(m_file), shipped);
    // A rebuild copies the shipped templates again; printing still takes the user's.
    QFile::remove(m_file);
    QVERIFY(QFile::copy(
        QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr/frCaigouInDept.fr3")), m_file));
    ReportEngine engine;
    QVERIFY(
        PrintServices::documentEngine(QStringLiteral("frCaigouInDept"), designerHeader(), designerLines(2), engine));
    // The user's saved template takes precedence over the freshly copied shipped one.
    QCOMPARE(engine.reportTemplate().page.marginLeft, 23.0);
}

QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
