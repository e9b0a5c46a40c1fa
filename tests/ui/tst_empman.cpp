// kelmora-test: pg
#include "app/frmmain.h"
#include "app/loginservice.h"
#include "app/messageboxmessenger.h"
#include "app/messenger.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "data/datagrid.h"
#include "masterdata/frmempedit.h"
#include "masterdata/frmempman.h"
#include "masterdata/frmimagedisp.h"
#include "printservices.h"
#include "reportpresenter.h"
#include "reportrenderer.h"
#include "support/preparedpresenter.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
using EmpRecordingPresenter = PreparedPresenter;

// A GIF as Qt cannot write one: each pixel its own LZW code, a clear code
// before every one keeps the codes 3 bits wide. Palette of four colours.
QByteArray tinyGif(int w, int h, const QList<int>& pixels, const QList<QRgb>& palette)
{
    // The bytes follow the GIF89a layout: header, a logical screen with a 4-colour global palette,
    // one image descriptor at 0,0, the LZW data, then the trailer.
    QByteArray g("GIF89a");
    auto le16 = [&g](int v) {
        g.append(char(v & 0xFF));
        g.append(char((v >> 8) & 0xFF));
    };
    le16(w);
    le16(h);
    g.append(char(0x81)); // global colour table of 4 entries
    g.append('\0');
    g.append('\0');
    for (int i = 0; i < 4; ++i) {
        // Palette entries past the list's end are written as black, so the table always has 4
        // entries.
        const QRgb c = i < palette.size() ? palette.at(i) : 0;
        g.append(char(qRed(c)));
        g.append(char(qGreen(c)));
        g.append(char(qBlue(c)));
    }
    g.append(',');
    le16(0);
    le16(0);
    le16(w);
    le16(h);
    g.append('\0');
    // With a minimum code size of 2, codes 0 to 3 are colours, 4 is clear and 5 is end, all 3 bits
    // wide.
    g.append(char(2)); // minimum code size
    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    // Packs each 3-bit code least significant bit first, e.g. clear 4 then colour 1 gives acc = 4
    // | 1<<3 = 12 with 6 bits; the next clear adds 4<<6 for acc = 268 and 9 bits, so byte 12 is
    // written and 1 bit (value 1) stays.
    auto put = [&](int code) {
        acc |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (int p : pixels) {
        put(4); // clear
        put(p);
    }
    put(5); // end
    // Flushes the last partial byte; its unused high bits stay zero.
    if (bits > 0)
        data.append(char(acc & 0xFF));
    // GIF data goes in sub-blocks of at most 255 bytes, each led by its length, and a zero-length
    // block ends the image.
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        g.append(char(block.size()));
        g.append(block);
    }
    g.append('\0');
    g.append(';');
    return g;
}

// A file that cannot be opened gives an empty array, which no test's expected bytes equal.
QByteArray fileBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    // True only when the file opens and every byte is written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A small picture with a pattern, so a lossy re-encoding would change its bytes.
QImage patternImage()
{
    // Each channel is a different function of x and y masked to 0..255, so neighbouring pixels
    // differ and JPEG compression cannot keep them exactly.
    QImage img(23, 17, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, (x * y * 7) & 0xFF));
    return img;
}
QStringList empManTexts(std::initializer_list<const char*> items)
{
    QStringList out;
    // Each literal is decoded as UTF-8 explicitly, so the Chinese captions compare equal to the
    // program's strings.
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}
} // namespace

class TestEmpMan : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listOpensFilled();
    void searchTypesAndLeftEmployees();
    void quoteInNameMatches();
    void addEmployees();
    void editKeepsCodeAndCloses();
    void editEmptyListRefused();
    void deleteAsks();
    void deleteAsksWithTheStandardBox();
    void pictureRoundTrip_data();
    void pictureRoundTrip();
    void notAPictureRefused();
    void viewerCancelAndClear();
    void outputWritesOwnFormat();
    void zoomSteps();
    void mainWindowAction();
    void printList();

private:
    // The window is shown and given 50 ms to paint before it is grabbed; name already carries its
    // file extension.
    static void shot(QWidget& w, const char* name)
    {
        if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS")) {
            w.show();
            QTest::qWait(50);
            w.grab().save(qEnvironmentVariable("KELMORA_SHOTS") + QLatin1Char('/') + QString::fromLatin1(name));
        }
    }
    static void seed(TestDatabase& tdb);
    // Scans the list from the top and returns -1 when no row has that code.
    static int rowOf(TfrmEmpMan& w, const QString& code);
    // One folder for the whole run, shared by every test function, so tests and data rows use
    // distinct file names.
    QTemporaryDir m_dir;
};

// Runs before every test: options and session go back to defaults, then operator 000 gets the
// right that addEmployees later removes to disable OK.
void TestEmpMan::init()
{
    SysOptions::current() = SysOptions();
    Session::current() = Session();
    Session::current().operCode = QStringLiteral("000");
    Session::current().rYGedit = true;
}

void TestEmpMan::cleanup()
{
    // Removes injected dialog hooks, so a lambda capturing a path or this does not outlive the
    // test that set it.
    TfrmImageDisp::setOpenDialog({});
    TfrmImageDisp::setSaveDialog({});
}

void TestEmpMan::seed(TestDatabase& tdb)
{
    // E01 has flag 0, E02 a NULL flag and E03 flag 1, so with COALESCE two rows count as active.
    // The doubled quote stores the name O'Brien.
    QVERIFY(tdb.connection().exec(
        QStringLiteral("insert into t_employee (F_Code, F_Name, F_Sex, F_dept, F_duty, F_phone, F_Mem, F_Flag) values "
                       "('E01', '张伟', '男', '销售部', '经理', '0571-1', '', 0), "
                       "('E02', 'O''Brien', '男', '采购部', '业务员', '', '', NULL), "
                       "('E03', '王芳', '女', '销售部', '业务员', '', '已离职', 1)")));
}

int TestEmpMan::rowOf(TfrmEmpMan& w, const QString& code)
{
    for (int r = 0; r < w.rowCount(); ++r)
        if (w.recordAt(r).value(QStringLiteral("F_Code")).toString() == code)
            return r;
    return -1;
}

void TestEmpMan::listOpensFilled()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    TfrmEmpMan w;
    QCOMPARE(w.windowTitle(), QStringLiteral("员工资料管理"));
    const qint64 active
        = tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_employee where COALESCE(F_Flag,0) = 0"));
    QVERIFY(active > 0);
    QCOMPARE(w.rowCount(), int(active));
    QCOMPARE(w.countText(), QStringLiteral("记录数：%1").arg(active));
    QStringList captions;
    for (int c = 0; c < w.grid()->columnCount(); ++c)
        captions << w.grid()->column(c).caption;
    QCOMPARE(captions, (empManTexts({"编码", "姓名", "性别", "部门", "职务", "联系电话", "备注"})));
    // Ordered by code.
    for (int r = 1; r < w.rowCount(); ++r)
        QVERIFY(w.recordAt(r - 1).value(QStringLiteral("F_Code")).toString()
            < w.recordAt(r).value(QStringLiteral("F_Code")).toString());
    shot(w, "empman.png");
}

void TestEmpMan::searchTypesAndLeftEmployees()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seed(tdb);
    TfrmEmpMan w;
    w.show();
    // E03 has flag 1, so only E01 and E02 appear until the left employees are included.
    QCOMPARE(w.rowCount(), 2);
    w.includeLeft()->setChecked(true); // searches at once
    QCOMPARE(w.rowCount(), 3);
    const int left = rowOf(w, QStringLiteral("E03"));
    // The row of a left employee is drawn in red, while an active row has no foreground role at
    // all.
    QCOMPARE(w.grid()->model()->data(w.grid()->model()->index(left, 0), Qt::ForegroundRole).value<QBrush>().color(),
        QColor(Qt::red));
    QVERIFY(!w.grid()->model()->data(w.grid()->model()->index(0, 0), Qt::ForegroundRole).isValid());

    // Sex, department and duty take their value from the drop-down.
    w.searchText()->setText(QStringLiteral("E"));
    w.searchType()->setCurrentIndex(2);
    QVERIFY(w.searchChoice()->isVisible());
    QVERIFY(!w.searchText()->isVisible());
    QVERIFY(w.searchText()->text().isEmpty());
    // The three seeded rows give two entries here.
    QCOMPARE(w.searchChoice()->count(), 2);
    QCOMPARE(w.searchChoice()->itemText(1), QStringLiteral("女"));
    w.searchChoice()->setCurrentIndex(1);
    // Return in the drop-down starts the search, like Return in the text box below.
    QTest::keyClick(w.searchChoice(), Qt::Key_Return);
    QCOMPARE(w.rowCount(), 1);
    QCOMPARE(w.recordAt(0).value(QStringLiteral("F_Code")).toString(), QStringLiteral("E03"));
    // Changing the search type leaves the drop-down with nothing chosen, index -1.
    w.searchType()->setCurrentIndex(3);
    QCOMPARE(w.searchChoice()->currentIndex(), -1);
    QStringList depts;
    for (int i = 0; i < w.searchChoice()->count(); ++i)
        depts << w.searchChoice()->itemText(i);
    QCOMPARE(depts, (empManTexts({"采购部", "销售部"})));
    // Entry 1 is 销售部, which matches E01 and, with left employees included, E03.
    w.searchChoice()->setCurrentIndex(1);
    w.search();
    QCOMPARE(w.rowCount(), 2);
    w.searchType()->setCurrentIndex(0);
    QVERIFY(w.searchText()->isVisible());
    QVERIFY(!w.searchChoice()->isVisible());
    w.searchText()->setText(QStringLiteral("E02"));
    QTest::keyClick(w.searchText(), Qt::Key_Return);
    QCOMPARE(w.rowCount(), 1);
}

void TestEmpMan::quoteInNameMatches()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seed(tdb);
    ScriptedMessenger msg;
    TfrmEmpMan w;
    w.searchType()->setCurrentIndex(1);
    // The single quote in the search text must neither raise an error message nor break the match.
    w.searchText()->setText(QStringLiteral("O'Bri"));
    w.search();
    QCOMPARE(msg.count(), 0);
    QCOMPARE(w.rowCount(), 1);
    QCOMPARE(w.recordAt(0).value(QStringLiteral("F_Name")).toString(), QStringLiteral("O'Brien"));
}

void TestEmpMan::addEmployees()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seed(tdb);
    // Adds one department and one duty to the code table; they show up only once the boxes are
    // refreshed on focus.
    QVERIFY(tdb.connection().exec(
        QStringLiteral("insert into t_code (F_Name, F_type) values ('财务部', 'department'), ('出纳', 'empduty')")));
    ScriptedMessenger msg;
    TfrmEmpMan w;
    TfrmEmpEdit e(TfrmEmpEdit::New, &w, &w);
    QCOMPARE(e.windowTitle(), QStringLiteral("员工档案信息 - 新增"));
    QVERIFY(!e.codeBox()->isReadOnly());
    QVERIFY(e.okButton()->isEnabled());
    e.show();
    e.activateWindow();
    // The lists load on focus-in, which needs a really active window, so the test waits for
    // activation before moving the focus.
    QVERIFY(QTest::qWaitForWindowActive(&e));
    // The department and duty lists come from the code lists when they get the focus.
    e.deptBox()->setFocus();
    QCOMPARE(e.deptBox()->findText(QStringLiteral("财务部")) >= 0, true);
    e.dutyBox()->setFocus();
    QCOMPARE(e.dutyBox()->findText(QStringLiteral("出纳")) >= 0, true);

    e.nameBox()->setFocus();
    // A code of only spaces counts as empty; the focus goes back to the code box.
    e.codeBox()->setText(QStringLiteral("  "));
    QVERIFY(!e.btnOKClick());
    QCOMPARE(msg.lastText(), QStringLiteral("当前员工编号不能为空！"));
    QCOMPARE(e.focusWidget(), e.codeBox());
    // E01 already exists, so saving is refused and the typed name is kept.
    e.codeBox()->setText(QStringLiteral("E01"));
    e.nameBox()->setText(QStringLiteral("重复"));
    QVERIFY(!e.btnOKClick());
    QCOMPARE(msg.lastText(), QStringLiteral("员工编号重复，请重新输入！"));
    QCOMPARE(e.nameBox()->text(), QStringLiteral("重复")); // the input stays
    // No name is fine.
    e.codeBox()->setText(QStringLiteral("E05"));
    e.nameBox()->clear();
    e.sexBox()->setCurrentText(QStringLiteral("女"));
    // The spaces around the department are trimmed before saving, as the query below shows.
    e.deptBox()->setCurrentText(QStringLiteral(" 财务部 "));
    QVERIFY(e.btnOKClick());
    // In new mode a successful save clears the form and moves the focus to the name box for the
    // next entry, and the list's current row moves to the new record.
    QVERIFY(e.isVisible()); // stays open for the next one
    QCOMPARE(e.mode(), TfrmEmpEdit::New);
    QVERIFY(e.codeBox()->text().isEmpty());
    QCOMPARE(e.sexBox()->currentText(), QString());
    QCOMPARE(e.focusWidget(), e.nameBox());
    QCOMPARE(w.recordAt(w.currentRow()).value(QStringLiteral("F_Code")).toString(), QStringLiteral("E05"));
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_dept from t_employee where F_Code = 'E05'")),
        QStringLiteral("财务部"));
    shot(e, "empedit-new.png");

    // Without that right the OK button is disabled from the start.
    Session::current().operCode = QStringLiteral("005");
    Session::current().rYGedit = false;
    TfrmEmpEdit noRight(TfrmEmpEdit::New, &w, &w);
    QVERIFY(!noRight.okButton()->isEnabled());
}

void TestEmpMan::editKeepsCodeAndCloses()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seed(tdb);
    ScriptedMessenger msg;
    TfrmEmpMan w;
    // Row 1 is E02: E01 and E02 are the active rows, ordered by code.
    w.setCurrentRow(1);
    TfrmEmpEdit e(TfrmEmpEdit::Edit, &w, &w);
    QCOMPARE(e.windowTitle(), QStringLiteral("员工档案信息 - 修改"));
    QVERIFY(e.codeBox()->isReadOnly());
    QCOMPARE(e.codeBox()->text(), QStringLiteral("E02"));
    QCOMPARE(e.nameBox()->text(), QStringLiteral("O'Brien"));
    // The navigator moves through the list and reloads the fields.
    e.findChild<QPushButton*>(QStringLiteral("btnFirst"))->click();
    QCOMPARE(e.codeBox()->text(), QStringLiteral("E01"));
    QCOMPARE(w.currentRow(), 0);
    e.findChild<QPushButton*>(QStringLiteral("btnNext"))->click();
    QCOMPARE(e.nameBox()->text(), QStringLiteral("O'Brien"));
    e.nameBox()->setText(QStringLiteral("欧布莱恩"));
    // Marking the employee as left writes flag 1.
    e.findChild<QCheckBox*>(QStringLiteral("chkFlag"))->setChecked(true);
    e.show();
    // Saving in edit mode closes the dialog as accepted and puts the dialog back into new mode.
    QVERIFY(e.btnOKClick());
    QCOMPARE(e.result(), int(QDialog::Accepted));
    QCOMPARE(e.mode(), TfrmEmpEdit::New);
    QCOMPARE(tdb.dataModule().GetSqlStr(QStringLiteral("select F_Name from t_employee where F_Code = 'E02'")),
        QStringLiteral("欧布莱恩"));
    QCOMPARE(
        tdb.dataModule().GetSqlInt(QStringLiteral("select F_Flag from t_employee where F_Code = 'E02'")), qint64(1));
    QCOMPARE(w.rowCount(), 1); // it left: gone from the list without "包含已离职"
}

void TestEmpMan::editEmptyListRefused()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    ScriptedMessenger msg;
    TfrmEmpMan w;
    // Without seed the employee table has no rows.
    QCOMPARE(w.rowCount(), 0);
    w.tbEditClick();
    QCOMPARE(msg.texts(), QStringList {QStringLiteral("此表为空，没有记录需要修改！")});
    QCOMPARE(msg.lastKind(), int(Messenger::Error));
    // With no rows, deleting shows no question, so the count stays at the one error above.
    w.tbDelClick(); // nothing to ask about
    QCOMPARE(msg.count(), 1);
}

void TestEmpMan::deleteAsks()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seed(tdb);
    ScriptedMessenger msg;
    TfrmEmpMan w;
    w.setCurrentRow(1);
    // The next question is answered No, so the first delete must leave the row in place.
    msg.setNextAnswer(Messenger::No);
    w.tbDelClick();
    QCOMPARE(msg.lastText(), QStringLiteral("真的要删除员工 \"O'Brien\" 的资料吗？"));
    QCOMPARE(w.rowCount(), 2);
    msg.setNextAnswer(Messenger::Yes);
    // After a Yes the row leaves both the list and the table, leaving E01 and E03.
    w.tbDelClick();
    QCOMPARE(w.rowCount(), 1);
    QCOMPARE(w.recordAt(0).value(QStringLiteral("F_Code")).toString(), QStringLiteral("E01"));
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_employee")), qint64(2));
}

// The program's own message box, as the other master-data deletes ask: titled
// "系统提示", a question, and only a yes deletes.
void TestEmpMan::deleteAsksWithTheStandardBox()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seed(tdb);
    // The real message box messenger is installed, so actual QMessageBox dialogs appear.
    MessageBoxMessenger boxes;
    Messenger::setInstance(&boxes);
    struct Seen
    {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
    };
    QList<Seen> seen;
    // Answers the next box with the button whose role is given, noting what it showed.
    auto answer = [&seen](QMessageBox::ButtonRole role) {
        QTimer::singleShot(0, [&seen, role] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            Seen s {box->windowTitle(), box->text(), box->icon(), {}};
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                s.buttons << b->text();
                if (box->buttonRole(b) == role)
                    chosen = b;
            }
            seen << s;
            QVERIFY(chosen);
            chosen->click();
        });
    };
    {
        TfrmEmpMan w;
        w.show();
        const int row = rowOf(w, QStringLiteral("E02"));
        QVERIFY(row >= 0);
        w.setCurrentRow(row);
        QAction* del = w.findChild<QAction*>(QStringLiteral("tbDel"));
        QVERIFY(del);
        // The No-role button declines, so the employee and all three rows must remain.
        answer(QMessageBox::NoRole);
        del->trigger();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("系统提示"));
        QCOMPARE(seen[0].text, QStringLiteral("真的要删除员工 \"O'Brien\" 的资料吗？"));
        QCOMPARE(seen[0].icon, QMessageBox::Question);
        // Exactly two buttons: one to confirm and one to decline.
        QCOMPARE(seen[0].buttons.size(), 2);
        QVERIFY(rowOf(w, QStringLiteral("E02")) >= 0);
        QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_employee")), qint64(3));

        answer(QMessageBox::YesRole);
        del->trigger();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].title, QStringLiteral("系统提示"));
        QCOMPARE(rowOf(w, QStringLiteral("E02")), -1);
        QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from t_employee where F_Code = 'E02'")),
            qint64(0));
    }
    Messenger::setInstance(nullptr);
}

void TestEmpMan::pictureRoundTrip_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    // Encodes the pattern picture in memory in the given format; quality -1 leaves the writer's
    // default.
    auto encoded = [](const char* format, int quality) {
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        QImageWriter writer(&b, format);
        writer.setQuality(quality);
        writer.write(patternImage());
        return out;
    };
    QTest::newRow("bmp") << "photo.bmp" << encoded("bmp", -1);
    // A low quality: saving it re-encoded would change the bytes.
    QTest::newRow("jpg") << "photo.jpg" << encoded("jpeg", 40);
    // An upper-case extension must be recognised as JPEG too.
    QTest::newRow("jpeg upper case") << "PHOTO.JPEG" << encoded("jpeg", 75);
    QList<int> pixels;
    // Twenty palette indices for a 5 by 4 picture, each in 0..3, e.g. i=1 gives 7%4 = 3 and i=5
    // gives 36%4 = 0.
    for (int i = 0; i < 5 * 4; ++i)
        pixels << (i * 7 + i / 5) % 4;
    QTest::newRow("gif") << "photo.gif"
                         << tinyGif(5, 4, pixels, {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(9, 9, 9)});
    // PNG bytes under an unknown extension: the picture must be recognised by its content.
    QTest::newRow("png under another name") << "photo.pic" << encoded("png", -1);
}

void TestEmpMan::pictureRoundTrip()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    // Guards the data row itself: the bytes must be a picture Qt can read, including the hand-made
    // GIF.
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!QImage::fromData(bytes).isNull());
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seed(tdb);
    ScriptedMessenger msg;
    const QString path = m_dir.filePath(fileName);
    QVERIFY(writeBytes(path, bytes));
    TfrmEmpMan w;
    w.setCurrentRow(rowOf(w, QStringLiteral("E01")));
    {
        TfrmEmpEdit e(TfrmEmpEdit::Edit, &w, &w);
        // "载入图片": the viewer loads the file through its open dialog and saves.
        TfrmImageDisp::setOpenDialog([path](QWidget*, const QStringList&) { return path; });
        // Runs once the viewer opened by loadImageClick is the active modal window: it loads the
        // file and saves, which closes the viewer.
        QTimer::singleShot(0, [] {
            auto* v = qobject_cast<TfrmImageDisp*>(QApplication::activeModalWidget());
            QVERIFY(v);
            v->loadClick();
            v->findChild<QAction*>(QStringLiteral("N_Save"))->trigger();
        });
        e.loadImageClick();
        QCOMPARE(e.imagePath(), path);
        // The stored bytes are exactly the file's bytes, with no re-encoding, which the
        // low-quality JPEG would reveal.
        QCOMPARE(e.imageBytes(), bytes);
        QVERIFY(e.pictureBox()->pixmap().width() > 0);
        shot(e, qPrintable(QStringLiteral("empedit-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        QVERIFY(e.btnOKClick());
    }
    QCOMPARE(msg.count(), 0);
    QSqlQuery q(tdb.connection().db());
    QVERIFY(q.exec(QStringLiteral("select F_imagePath, F_EmpImage from t_employee where F_Code = 'E01'")) && q.next());
    QCOMPARE(q.value(0).toString(), fileName); // the file name, without its folder
    QCOMPARE(q.value(1).toByteArray(), bytes);
    q.finish();

    // Edited again without touching the picture: shown, and its bytes stay.
    w.setCurrentRow(rowOf(w, QStringLiteral("E01")));
    {
        TfrmEmpEdit e(TfrmEmpEdit::Edit, &w, &w);
        QCOMPARE(e.imageBytes(), bytes);
        QVERIFY(e.pictureBox()->pixmap().width() > 0);
        e.nameBox()->setText(QStringLiteral("张伟二"));
        QVERIFY(e.btnOKClick());
    }
    QVERIFY(q.exec(QStringLiteral("select F_Name, F_imagePath, F_EmpImage from t_employee where F_Code = 'E01'"))
        && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("张伟二"));
    QCOMPARE(q.value(1).toString(), fileName);
    QCOMPARE(q.value(2).toByteArray(), bytes);
    q.finish();

    // Written out in its own format: the same bytes again.
    TfrmImageDisp v;
    v.setPicture(bytes, fileName);
    // Only the jpg row zooms in, for a screenshot; originalSize undoes the zoom before the output
    // below.
    if (QByteArray(QTest::currentDataTag()) == "jpg") {
        for (int i = 0; i < 4; ++i)
            v.zoomIn();
        shot(v, "imagedisp.png");
        v.originalSize();
    }
    // Picks the output type matching the extension; PNG under .pic has none and is skipped.
    // PHOTO.JPEG matches neither lower-case test, so it falls to JPEG.
    const int own = fileName.endsWith(QLatin1String(".bmp")) ? TfrmImageDisp::OutputBitmap
        : fileName.endsWith(QLatin1String(".gif"))           ? TfrmImageDisp::OutputGif
        : fileName.endsWith(QLatin1String(".pic"))           ? -1
                                                             : TfrmImageDisp::OutputJpeg;
    if (own >= 0) {
        // The name has no extension; the viewer adds one, so the written file is found by the
        // pattern below.
        const QString out = m_dir.filePath(QStringLiteral("out-") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(v.outputTo(out, own));
        const QString written
            = QDir(m_dir.path()).entryList({QFileInfo(out).fileName() + QStringLiteral(".*")}).value(0);
        QVERIFY(!written.isEmpty());
        QCOMPARE(fileBytes(m_dir.filePath(written)), bytes);
    }
}

void TestEmpMan::notAPictureRefused()
{
    // Needs no database: only the viewer's file loading is tested.
    ScriptedMessenger msg;
    const QString good = m_dir.filePath(QStringLiteral("good.bmp"));
    QVERIFY(patternImage().save(good, "BMP"));
    const QString bad = m_dir.filePath(QStringLiteral("notes.jpg"));
    QVERIFY(writeBytes(bad, QByteArray("this is a text file, not a picture\n")));
    TfrmImageDisp v;
    QVERIFY(v.loadFile(good));
    QCOMPARE(msg.count(), 0);
    // The .jpg name does not help a text file through: it is refused with one error message built
    // from the path.
    QVERIFY(!v.loadFile(bad));
    QCOMPARE(msg.texts(),
        QStringList {QStringLiteral("读取文件：") + bad + QStringLiteral("时发生错误！\r")
            + QStringLiteral("该文件不是标准格式的文件，或者该文件已经被损坏！")});
    QCOMPARE(msg.lastKind(), int(Messenger::Error));
    // A refused file leaves the previously loaded picture, path and bytes in place.
    QCOMPARE(v.path(), good);
    QCOMPARE(v.pictureBytes(), fileBytes(good));
    // A missing file is refused too, again leaving the path alone.
    QVERIFY(!v.loadFile(m_dir.filePath(QStringLiteral("missing.bmp"))));
    QCOMPARE(v.path(), good);
}

void TestEmpMan::viewerCancelAndClear()
{
    ScriptedMessenger msg;
    const QString first = m_dir.filePath(QStringLiteral("first.bmp"));
    const QString second = m_dir.filePath(QStringLiteral("second.bmp"));
    QVERIFY(patternImage().save(first, "BMP"));
    QVERIFY(patternImage().mirrored().save(second, "BMP"));
    // The edit dialog is created with no parent and no database, only to drive the picture flow.
    TfrmEmpEdit e(TfrmEmpEdit::New, nullptr);
    TfrmImageDisp::setOpenDialog([first](QWidget*, const QStringList&) { return first; });
    QTimer::singleShot(0, [] {
        auto* v = qobject_cast<TfrmImageDisp*>(QApplication::activeModalWidget());
        v->loadClick();
        v->accept();
    });
    e.loadImageClick();
    QCOMPARE(e.imagePath(), first);
    // Loading another picture and cancelling keeps the first.
    TfrmImageDisp::setOpenDialog([second](QWidget*, const QStringList&) { return second; });
    // The reopened viewer starts with the current picture, and status panel 1 shows its path; the
    // second file is loaded but then cancelled.
    QTimer::singleShot(0, [first] {
        auto* v = qobject_cast<TfrmImageDisp*>(QApplication::activeModalWidget());
        QCOMPARE(v->path(), first);
        QCOMPARE(v->statusText(1), first);
        v->loadClick();
        v->findChild<QAction*>(QStringLiteral("N_Cancel"))->trigger();
    });
    e.loadImageClick();
    QCOMPARE(e.imagePath(), first);
    QCOMPARE(e.imageBytes(), fileBytes(first));
    // "清空" in the viewer and saving clears the picture.
    QTimer::singleShot(0, [] {
        auto* v = qobject_cast<TfrmImageDisp*>(QApplication::activeModalWidget());
        v->clearClick();
        QVERIFY(v->pictureBytes().isEmpty());
        v->accept();
    });
    e.loadImageClick();
    QVERIFY(e.imagePath().isEmpty());
    QVERIFY(e.imageBytes().isEmpty());
    QVERIFY(e.pictureBox()->pixmap().isNull());
    // "清空显示" in the edit window.
    TfrmImageDisp::setOpenDialog([first](QWidget*, const QStringList&) { return first; });
    QTimer::singleShot(0, [] {
        auto* v = qobject_cast<TfrmImageDisp*>(QApplication::activeModalWidget());
        v->loadClick();
        v->accept();
    });
    e.loadImageClick();
    QCOMPARE(e.imagePath(), first);
    // The edit dialog's own clear empties the picture without opening the viewer.
    e.clearImageClick();
    QVERIFY(e.imagePath().isEmpty());
    QVERIFY(e.imageBytes().isEmpty());
    QCOMPARE(msg.count(), 0);
}

void TestEmpMan::outputWritesOwnFormat()
{
    ScriptedMessenger msg;
    QByteArray jpeg;
    {
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        QVERIFY(patternImage().save(&b, "JPEG", 30));
    }
    TfrmImageDisp v;
    v.setPicture(jpeg, QStringLiteral("a.jpg"));
    // Through the dialog: the name without extension gets the chosen type's.
    TfrmImageDisp::setSaveDialog([this](QWidget*, const QStringList& filters, int* type) {
        if (filters.size() != 3)
            return QString();
        *type = TfrmImageDisp::OutputBitmap;
        return m_dir.filePath(QStringLiteral("converted"));
    });
    v.outputClick();
    const QByteArray bmp = fileBytes(m_dir.filePath(QStringLiteral("converted.bmp")));
    // A converted file must be a real BMP of the same size, not the JPEG bytes renamed.
    QVERIFY(bmp.startsWith("BM"));
    const QImage back = QImage::fromData(bmp, "BMP");
    QCOMPARE(back.size(), patternImage().size());
    // JPEG into a file named .jpeg: the stored bytes, the name kept.
    QVERIFY(v.outputTo(m_dir.filePath(QStringLiteral("same.jpeg")), TfrmImageDisp::OutputJpeg));
    QCOMPARE(fileBytes(m_dir.filePath(QStringLiteral("same.jpeg"))), jpeg);
    QCOMPARE(msg.count(), 0);
    // GIF asked for a picture that is no GIF: nothing written that is not a GIF.
    const QString gif = m_dir.filePath(QStringLiteral("wanted.gif"));
    // Both outcomes are accepted: a file that really is a GIF, or no file plus one warning.
    const bool gifWritten = v.outputTo(gif, TfrmImageDisp::OutputGif);
    if (gifWritten) {
        QVERIFY(fileBytes(gif).startsWith("GIF8"));
    } else {
        QVERIFY(!QFile::exists(gif));
        QCOMPARE(msg.lastKind(), int(Messenger::Warning));
    }
    // Nothing to write out without a picture.
    v.clearClick();
    QVERIFY(!v.outputTo(m_dir.filePath(QStringLiteral("empty.bmp")), TfrmImageDisp::OutputBitmap));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("empty.bmp"))));
}

void TestEmpMan::zoomSteps()
{
    TfrmImageDisp v;
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::green);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QVERIFY(img.save(&b, "BMP"));
    // The path is only shown in the status bar; the picture comes from the bytes.
    v.setPicture(bytes, QStringLiteral("/p/g.bmp"));
    QCOMPARE(v.statusText(1), QStringLiteral("/p/g.bmp"));
    QCOMPARE(v.statusText(2), QStringLiteral("40x30"));
    QCOMPARE(v.statusText(3), QStringLiteral("100%"));
    auto* zoomIn = v.findChild<QAction*>(QStringLiteral("N_ZoomIn"));
    auto* zoomOut = v.findChild<QAction*>(QStringLiteral("N_ZoomOut"));
    auto* picture = v.findChild<QLabel*>(QStringLiteral("Image1"));
    const QStringList up = empManTexts({"150%", "200%", "300%", "500%", "700%", "1000%"});
    // Six zoom-ins go from 100% to 1000%, step 15, where zooming in is disabled.
    for (const QString& z : up) {
        QVERIFY(zoomIn->isEnabled());
        zoomIn->trigger();
        QCOMPARE(v.statusText(3), z);
    }
    QCOMPARE(v.zoomStep(), 15);
    QVERIFY(!zoomIn->isEnabled());
    // At 1000% the 40 by 30 picture is shown at 400 by 300.
    QCOMPARE(picture->size(), QSize(400, 300));
    const QStringList down = empManTexts(
        {"700%", "500%", "300%", "200%", "150%", "100%", "70%", "50%", "30%", "20%", "15%", "10%", "7%", "5%"});
    // Fourteen zoom-outs go back down to 5%, where zooming out is disabled, and zooming in is
    // enabled again after each one.
    for (const QString& z : down) {
        zoomOut->trigger();
        QCOMPARE(v.statusText(3), z);
        QVERIFY(zoomIn->isEnabled());
    }
    QVERIFY(!zoomOut->isEnabled());
    QCOMPARE(picture->size(), QSize(2, 2)); // 40*0.05, 30*0.05 = 1.5 rounded
    // Space returns to step 9, the original size of 40 by 30.
    QTest::keyClick(&v, Qt::Key_Space);
    QCOMPARE(v.zoomStep(), 9);
    QCOMPARE(picture->size(), QSize(40, 30));
    zoomIn->trigger();
    // Backspace after a zoom-in also returns to 100%.
    QTest::keyClick(&v, Qt::Key_Backspace);
    QCOMPARE(v.statusText(3), QStringLiteral("100%"));
    v.show();
    zoomIn->trigger();
    // Entering full screen puts the zoom back to step 9 even after the zoom-in above, and hides
    // the status bar.
    v.setFullScreenView(true);
    QVERIFY(v.isFullScreenView());
    QCOMPARE(v.zoomStep(), 9);
    QVERIFY(!v.findChild<QWidget*>(QStringLiteral("StatusBar1"))->isVisible());
    // Escape leaves full screen but keeps the viewer open with its status bar.
    QTest::keyClick(&v, Qt::Key_Escape);
    QVERIFY(!v.isFullScreenView());
    QVERIFY(v.isVisible());
    QVERIFY(v.findChild<QWidget*>(QStringLiteral("StatusBar1"))->isVisible());
}

void TestEmpMan::mainWindowAction()
{
    TestDatabase tdb(true);
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(LoginService::loadSession(QStringLiteral("000"), Session::current()));
    TFrmMain main;
    // Shows the window only after its limits are set; the list reports its count once it is
    // visible.
    main.SetLimits();
    main.resize(1100, 700);
    main.show(); // the list reports its count once it is shown
    QVERIFY(main.runAction(201));
    auto* w = qobject_cast<TfrmEmpMan*>(main.findWindow(QStringLiteral("TfrmEmpMan")));
    QVERIFY(w);
    QVERIFY(w->rowCount() > 0);
    QCOMPARE(main.statusPanelText(2), w->countText());
    // Running the same action again reuses the open list instead of adding a second subwindow.
    QVERIFY(main.runAction(201));
    QCOMPARE(main.findWindow(QStringLiteral("TfrmEmpMan")), w);
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    shot(main, "main-empman.png");
}

void TestEmpMan::printList()
{
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    seed(tdb);
    // Built-in templates come from the resources folder; user templates go to the temporary folder
    // so none are left behind.
    PrintServices::setTemplateFolder(QDir::cleanPath(QStringLiteral(KELMORA_TEST_DATA "/../../resources/Qr")));
    PrintServices::setUserTemplateFolder(m_dir.filePath(QStringLiteral("userqr")));
    // The presenter catches the prepared report and the design file instead of showing them.
    EmpRecordingPresenter presenter;
    TfrmEmpMan w;
    // With left employees included, all three seeded people print, giving the total of 3.
    w.includeLeft()->setChecked(true);
    w.tbPrintClick();
    QVERIFY2(presenter.last.errors.isEmpty(), qPrintable(presenter.last.errors.join(QLatin1Char('\n'))));
    const QStringList texts = presenter.last.pageTexts(0);
    QVERIFY(texts.contains(QStringLiteral("员工资料")));
    for (const char* name : {"张伟", "O'Brien", "王芳", "采购部", "0571-1"})
        QVERIFY2(texts.contains(QString::fromUtf8(name)), name);
    QVERIFY(texts.contains(QStringLiteral("合  计：3 人")));
    // The design action must open the list's own template file.
    w.tbSetClick();
    QVERIFY(presenter.designFile.endsWith(QStringLiteral("frEmpMan.fr3")));
    if (!qEnvironmentVariableIsEmpty("KELMORA_SHOTS"))
        QVERIFY(ReportRenderer::exportPdf(
            presenter.last, qEnvironmentVariable("KELMORA_SHOTS") + QStringLiteral("/empman-print.pdf")));
    // An empty list prints nothing.
    presenter.last = PreparedReport();
    w.searchText()->setText(QStringLiteral("没有这个人"));
    w.search();
    w.tbPrintClick();
    QCOMPARE(presenter.last.pageCount(), 0);
    // Clears the template folders so later tests do not use these paths.
    PrintServices::setTemplateFolder(QString());
    PrintServices::setUserTemplateFolder(QString());
}

QTEST_MAIN(TestEmpMan)
#include "tst_empman.moc"
