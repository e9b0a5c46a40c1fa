/*
 * Tests GridExporter across its formats by writing an ExportTable into a temporary directory and
 * inspecting the result. The text formats are compared byte for byte with golden files or expected
 * strings. The two workbook formats are read back through WorkbookReader, and their merged title
 * areas are pulled out of the raw xls record stream or the xlsx sheet XML. Where soffice is on the
 * PATH, LibreOffice converts the files to CSV and parseCsv shows whether each cell came back as
 * text or as a number. The helpers are static and share no state, and each test makes its own
 * QTemporaryDir.
 */
#include "data/export/biff8writer.h"
#include "data/export/gridexporter.h"
#include "data/workbook/compoundfile.h"
#include "data/workbook/workbookreader.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <sys/stat.h>
#include <zip.h>

// The export formats: golden files for the text formats, and the two workbook
// formats read back cell for cell through our workbook reader.
class TestExport : public QObject
{
    Q_OBJECT

private:
    // This table exercises several cases at once. It has a comma and quotes that CSV must quote, a
    // line break, HTML-special characters, and braces with a backslash. It also has a null cell, a
    // date given as text with a midnight time, and a QDate. Quantities use "0.##" and money uses
    // ",0.00".
    static ExportTable fixture()
    {
        const QList<ExportTable::Column> cols {
            {QStringLiteral("货品编号"), QString(), -1},
            {QStringLiteral("名称"), QString(), -1},
            {QStringLiteral("数量"), QStringLiteral("0.##"), -1},
            {QStringLiteral("单价"), QStringLiteral(",0.00"), -1},
            {QStringLiteral("金额"), QStringLiteral(",0.00"), 2},
            {QStringLiteral("日期"), QString(), 1},
        };
        const QList<QVariantList> rows {
            {QStringLiteral("A001"), QStringLiteral("螺丝 M6, \"加长\""), 12.5, 1234.5, 15431.25,
                QStringLiteral("2024-03-05 00:00:00")},
            {QStringLiteral("B-02"), QStringLiteral("两行\n说明 <b>&"), 3, 0.1, 0.3, QDate(2024, 12, 31)},
            {QStringLiteral("C{3}\\"), QVariant(), -2, 1000000, -2000000, QVariant()},
        };
        return ExportTable::fromRows(cols, rows);
    }

    // Returns an empty array when the file cannot be opened, so an absent file reads the same as
    // an empty one; callers that need the file assert that the result is not empty.
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    // A stock movement summary: two columns with one title over both rows, two groups
    // of a quantity and a value, a group of one column (its value column hidden) and a
    // title over both rows again at the end.
    static ExportTable twoRowFixture()
    {
        // The fourth Column member is the upper title. It is empty for a column whose own title
        // spans both title rows, and shared by the columns of one group.
        auto col = [](const char* title, const char* upper, const char* fmt = "") {
            return ExportTable::Column {QString::fromUtf8(title), QString::fromUtf8(fmt), -1, QString::fromUtf8(upper)};
        };
        const QList<ExportTable::Column> cols {col("仓库名称", ""), col("货品编号", ""),
            col("数量", "期初结存", "0.##"), col("金额", "期初结存", ",0.00"), col("数量", "本期入库", "0.##"),
            col("金额", "本期入库", ",0.00"), col("数量", "期末结存", "0.##"), col("备注", "")};
        const QList<QVariantList> rows {
            {QStringLiteral("总仓"), QStringLiteral("A001"), 10, 1234.5, 2.5, 30, 12.5, QStringLiteral("<b>")},
            {QStringLiteral("分仓"), QStringLiteral("B-02"), 0, 0, -1, -12, -1, QVariant()},
        };
        return ExportTable::fromRows(cols, rows);
    }

    // Merged areas as A1 ranges, sorted.
    static QString a1(int row, int col)
    {
        QString letters;
        for (int c = col + 1; c > 0; c = (c - 1) / 26)
            letters.prepend(QChar(u'A' + (c - 1) % 26));
        return letters + QString::number(row + 1);
    }

    // Walks the Workbook stream of the compound file record by record. Each record has a 2-byte
    // type and a 2-byte length, both little-endian. For records of type 0x00E5 it turns each
    // listed range into "A1:B2" form. The result is sorted so it can be compared with a fixed
    // list.
    static QStringList xlsMerges(const QString& file)
    {
        CompoundFile cf;
        QByteArray wb;
        if (!cf.parse(readAll(file)) || !cf.stream(QStringLiteral("Workbook"), &wb))
            return {QStringLiteral("unreadable")};
        QStringList out;
        const auto* d = reinterpret_cast<const uchar*>(wb.constData());
        for (qsizetype pos = 0; pos + 4 <= wb.size();) {
            const quint16 type = qFromLittleEndian<quint16>(d + pos);
            const quint16 len = qFromLittleEndian<quint16>(d + pos + 2);
            if (type == 0x00E5) {
                // The record body holds a count, then 8 bytes per range: first row, last row,
                // first column, last column, as the offsets 0, 2, 4 and 6 are read below.
                const int n = qFromLittleEndian<quint16>(d + pos + 4);
                for (int i = 0; i < n; ++i) {
                    const uchar* ref = d + pos + 6 + i * 8;
                    out << a1(qFromLittleEndian<quint16>(ref), qFromLittleEndian<quint16>(ref + 4)) + QLatin1Char(':')
                            + a1(qFromLittleEndian<quint16>(ref + 2), qFromLittleEndian<quint16>(ref + 6));
                }
            }
            // The loop advances past the 4-byte header plus the body length, whatever the record
            // type, so records it does not know are skipped.
            pos += 4 + len;
        }
        out.sort();
        return out;
    }

    // Reads the whole of sheet1.xml out of the xlsx zip and collects the ref attribute of every
    // mergeCell element, sorted. An unopenable zip, a missing entry or a short read all give the
    // single entry "unreadable".
    static QStringList xlsxMerges(const QString& file)
    {
        int zerr = 0;
        zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &zerr);
        if (!z)
            return {QStringLiteral("unreadable")};
        QByteArray xml;
        zip_stat_t st;
        if (zip_stat(z, "xl/worksheets/sheet1.xml", 0, &st) == 0) {
            if (zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0)) {
                xml.resize(qsizetype(st.size));
                // A read shorter than the size from zip_stat clears the buffer, which then reports
                // as "unreadable" and does not parse a truncated sheet.
                if (zip_fread(f, xml.data(), st.size) != zip_int64_t(st.size))
                    xml.clear();
                zip_fclose(f);
            }
        }
        zip_close(z);
        if (xml.isEmpty())
            return {QStringLiteral("unreadable")};
        QStringList out;
        static const QRegularExpression re(QStringLiteral("<mergeCell ref=\"([A-Z0-9:]+)\""));
        for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
            out << it.next().captured(1);
        out.sort();
        return out;
    }

    // The cases a spreadsheet could take for a formula, and the cells around them that
    // must stay as they are.
    struct FormulaCase
    {
        // The name is also the message QVERIFY2 prints when a case fails.
        const char* name;
        QVariant value;
        bool text; // false: a number, written and read back as a number
        QString shown; // as a spreadsheet shows it, runs of white space as one space
    };

    // The text cases must come back from LibreOffice as text beginning with the apostrophe the
    // exporter adds. The two numeric cases must come back as bare numbers. Tab and carriage return
    // are expected as a space because the comparison applies QString::simplified().
    static QList<FormulaCase> formulaCases()
    {
        return {
            {"=1+1", QStringLiteral("=1+1"), true, QStringLiteral("'=1+1")},
            {"+1", QStringLiteral("+1"), true, QStringLiteral("'+1")},
            {"-1+1", QStringLiteral("-1+1"), true, QStringLiteral("'-1+1")},
            {"@SUM", QStringLiteral("@SUM(A1)"), true, QStringLiteral("'@SUM(A1)")},
            {"tab", QStringLiteral("\tx"), true, QStringLiteral("' x")},
            {"carriage return", QStringLiteral("\rx"), true, QStringLiteral("' x")},
            {"hyperlink", QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), true,
                QStringLiteral("'=HYPERLINK(\"http://x\",\"y\")")},
            {"dde", QStringLiteral("=cmd|' /C calc'!A0"), true, QStringLiteral("'=cmd|' /C calc'!A0")},
            {"plain text", QStringLiteral("螺丝 M6-8"), true, QStringLiteral("螺丝 M6-8")},
            {"text -5", QStringLiteral("-5"), true, QStringLiteral("'-5")},
            {"number -5", -5, false, QStringLiteral("-5")},
            {"number 3.5", 3.5, false, QStringLiteral("3.5")},
        };
    }

    // One field of a CSV file, and whether it was quoted.
    struct CsvField
    {
        QString text;
        bool quoted = false;
        // The defaulted equality lets QCOMPARE compare whole parsed rows, quoted flag included.
        bool operator==(const CsvField&) const = default;
    };

    // Parses CSV text into rows of fields. Inside quotes, a doubled quote is one literal quote,
    // and commas and line breaks are kept as text. Outside quotes, a comma ends a field, and CR,
    // LF or CRLF ends a row. A field counts as quoted if any part of it was inside quotes.
    static QList<QList<CsvField>> parseCsv(const QString& s)
    {
        QList<QList<CsvField>> rows;
        QList<CsvField> row;
        CsvField field;
        bool inQuotes = false;
        bool any = false;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar ch = s.at(i);
            if (inQuotes) {
                if (ch == u'"' && i + 1 < s.size() && s.at(i + 1) == u'"') {
                    field.text += u'"';
                    ++i;
                } else if (ch == u'"') {
                    inQuotes = false;
                } else {
                    field.text += ch;
                }
                continue;
            }
            // The flag any records that the current row has a character outside quotes. After a
            // line break it resets, so a final line break does not produce an extra empty row.
            any = true;
            if (ch == u'"') {
                inQuotes = true;
                field.quoted = true;
            } else if (ch == u',') {
                row << field;
                field = CsvField();
            } else if (ch == u'\n' || ch == u'\r') {
                // CRLF is consumed as one row break, so LibreOffice output with either line ending
                // parses into the same rows.
                if (ch == u'\r' && i + 1 < s.size() && s.at(i + 1) == u'\n')
                    ++i;
                row << field;
                rows << row;
                row.clear();
                field = CsvField();
                any = false;
            } else {
                field.text += ch;
            }
        }
        // A last row that has no trailing line break is still added.
        if (any) {
            row << field;
            rows << row;
        }
        return rows;
    }

    // Converts files with LibreOffice to CSV in dir/out, text cells quoted and numbers
    // bare, so a cell's kind shows in the result.
    static QString sofficeToCsv(
        const QString& soffice, const QTemporaryDir& dir, const QString& inFilter, const QStringList& files)
    {
        // The -env:UserInstallation argument gives LibreOffice a profile inside the temporary
        // directory. Each output lands in dir/out under its input's base name with a .csv
        // extension. Only stderr (or a timeout note) is returned, for assertion messages; callers
        // judge success by reading the output files.
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QStringList args {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
            QStringLiteral("--headless")};
        if (!inFilter.isEmpty())
            args << QStringLiteral("--infilter=") + inFilter;
        args << QStringLiteral("--convert-to") << QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true")
             << QStringLiteral("--outdir") << dir.filePath(QStringLiteral("out")) << files;
        p.start(soffice, args);
        if (!p.waitForFinished(180000))
            return QStringLiteral("soffice did not finish");
        return QString::fromUtf8(p.readAllStandardError());
    }

private slots:
    // A list the operator exports into a folder of their choosing is theirs to
    // share: it takes the usual mode of new files, not the program's owner-only one.
    void userFolderKeepsTheUsualMode_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mask");
        for (int type : {int(GridExporter::Csv), int(GridExporter::Txt), int(GridExporter::Htm), int(GridExporter::Rtf),
                 int(GridExporter::Xls), int(GridExporter::Xlsx)}) {
            const QByteArray ext = GridExporter::extension(type).toLatin1();
            QTest::newRow((ext + ", umask 022").constData()) << type << 022;
            QTest::newRow((ext + ", umask 002").constData()) << type << 002;
        }
    }

    void userFolderKeepsTheUsualMode()
    {
        QFETCH(int, type);
        QFETCH(int, mask);
        // The umask is restored right after the write and before any assertion, because a failing
        // QVERIFY returns from the slot and would otherwise leave the changed umask for later
        // tests.
        const mode_t old = ::umask(mode_t(mask));
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("goods.") + GridExporter::extension(type));
        QString err;
        const bool written = GridExporter::write(fixture(), out, type, &err);
        ::umask(old);
        QVERIFY2(written, qPrintable(err));
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
        // New files get 0666 less the umask. For example, umask 022 gives 0644 and umask 002 gives
        // 0664. Comparing octal strings makes a mismatch readable in the failure output.
        QCOMPARE(QString::number(st.st_mode & 0777, 8), QString::number(0666 & ~mask, 8));
    }

    void golden_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("txt") << int(GridExporter::Txt);
        QTest::newRow("htm") << int(GridExporter::Htm);
        QTest::newRow("rtf") << int(GridExporter::Rtf);
        QTest::newRow("csv") << int(GridExporter::Csv);
    }

    void golden()
    {
        QFETCH(int, type);
        QTemporaryDir dir;
        const QString ext = GridExporter::extension(type);
        const QString out = dir.filePath(QStringLiteral("goods.") + ext);
        QString err;
        QVERIFY2(GridExporter::write(fixture(), out, type, &err), qPrintable(err));
        const QString golden = QStringLiteral(KELMORA_TEST_DATA "/export/goods.") + ext;
        // With KELMORA_UPDATE_GOLDEN set, the fresh output replaces the golden file before the
        // comparison, so the comparison then passes trivially. It is meant to be set only when the
        // output has deliberately changed.
        if (qEnvironmentVariableIsSet("KELMORA_UPDATE_GOLDEN")) {
            QFile::remove(golden);
            QFile::copy(out, golden);
        }
        const QByteArray expected = readAll(golden);
        // A missing golden file fails here, naming its path, instead of at the comparison below.
        QVERIFY2(!expected.isEmpty(), qPrintable(golden));
        QCOMPARE(readAll(out), expected);
    }

    void workbookRoundTrip_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("xls") << int(GridExporter::Xls);
        QTest::newRow("xlsx") << int(GridExporter::Xlsx);
    }

    void workbookRoundTrip()
    {
        QFETCH(int, type);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("goods.") + GridExporter::extension(type));
        QString err;
        const ExportTable t = fixture();
        QVERIFY2(GridExporter::write(t, out, type, &err), qPrintable(err));
        auto r = WorkbookReader::open(out, &err);
        QVERIFY2(r, qPrintable(err));
        QCOMPARE(r->sheetNames(), QStringList {QStringLiteral("Sheet1")});
        QList<QStringList> rows;
        QVERIFY2(r->readSheet(0, &rows), qPrintable(r->errorString()));
        // One extra row for the column titles, which are checked cell for cell in row 0.
        QCOMPARE(rows.size(), t.rowCount + 1);
        for (int c = 0; c < t.columns.size(); ++c)
            QCOMPARE(rows.at(0).at(c), t.columns.at(c).title);
        // Numbers are real numbers: the reader sees the value, not the formatted text.
        const QList<QStringList> expected {
            {QStringLiteral("A001"), QStringLiteral("螺丝 M6, \"加长\""), QStringLiteral("12.5"),
                QStringLiteral("1234.5"), QStringLiteral("15431.25"), QStringLiteral("2024-03-05")},
            {QStringLiteral("B-02"), QStringLiteral("两行\n说明 <b>&"), QStringLiteral("3"), QStringLiteral("0.1"),
                QStringLiteral("0.3"), QStringLiteral("2024-12-31")},
            {QStringLiteral("C{3}\\"), QString(), QStringLiteral("-2"), QStringLiteral("1000000"),
                QStringLiteral("-2000000"), QString()},
        };
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(rows.at(i + 1), expected.at(i));
    }

    // 1900-08-14 stands for "no date": every format writes an empty cell for it (and for
    // any date before 1901-08-14), never the date nor a date serial, in whatever form the
    // backend returned it. Text that only begins with such a date is text.
    static ExportTable emptyDatesFixture()
    {
        const QList<ExportTable::Column> cols {{QStringLiteral("编号"), QString(), -1},
            {QStringLiteral("日期一"), QString(), -1}, {QStringLiteral("日期二"), QString(), -1},
            {QStringLiteral("备注"), QString(), -1}};
        const QList<QVariantList> rows {
            {QStringLiteral("A1"), QDateTime(QDate(1900, 8, 14), QTime(0, 0)), QStringLiteral("1900-08-14 00:00:00"),
                QStringLiteral("1900-08-14 到货")},
            {QStringLiteral("A2"), QDate(2024, 5, 1), QStringLiteral("1900-08-14"), QStringLiteral("备注")},
            {QStringLiteral("A3"), QStringLiteral("1901-08-13 00:00:00"), QDateTime(QDate(2024, 5, 2), QTime(0, 0)),
                QString()},
        };
        return ExportTable::fromRows(cols, rows);
    }

    void emptyDatesAreEmptyCells_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected"); // the whole file for the plain formats
        const QString sep[] = {QStringLiteral("\t"), QStringLiteral(",")};
        for (int i = 0; i < 2; ++i) {
            // The CSV form is built with commas and turned into the TXT form by swapping every
            // comma for a tab; no cell here needs quoting, so the swap is exact.
            QString e = QStringLiteral("编号,日期一,日期二,备注\r\nA1,,,1900-08-14 到货\r\nA2,2024-05-01,,备注\r\n"
                                       "A3,,2024-05-02,\r\n");
            e.replace(QLatin1Char(','), sep[i]);
            QTest::newRow(i == 0 ? "txt" : "csv") << int(i == 0 ? GridExporter::Txt : GridExporter::Csv) << e;
        }
        QTest::newRow("htm") << int(GridExporter::Htm) << QString();
        QTest::newRow("rtf") << int(GridExporter::Rtf) << QString();
        QTest::newRow("xls") << int(GridExporter::Xls) << QString();
        QTest::newRow("xlsx") << int(GridExporter::Xlsx) << QString();
    }

    void emptyDatesAreEmptyCells()
    {
        QFETCH(int, type);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("dates.") + GridExporter::extension(type));
        QString err;
        QVERIFY2(GridExporter::write(emptyDatesFixture(), out, type, &err), qPrintable(err));
        if (type == GridExporter::Xls || type == GridExporter::Xlsx) {
            auto r = WorkbookReader::open(out, &err);
            QVERIFY2(r, qPrintable(err));
            QList<QStringList> rows;
            QVERIFY2(r->readSheet(0, &rows), qPrintable(r->errorString()));
            QCOMPARE(rows.size(), 4);
            QCOMPARE(rows.at(1),
                (QStringList {QStringLiteral("A1"), QString(), QString(), QStringLiteral("1900-08-14 到货")}));
            QCOMPARE(rows.at(2),
                (QStringList {QStringLiteral("A2"), QStringLiteral("2024-05-01"), QString(), QStringLiteral("备注")}));
            // Only the first three cells of the last row are compared, so this test does not
            // constrain whether the reader returns a trailing empty cell.
            QCOMPARE(
                rows.at(3).mid(0, 3), (QStringList {QStringLiteral("A3"), QString(), QStringLiteral("2024-05-02")}));
            return;
        }
        const QByteArray data = readAll(out);
        if (!expected.isEmpty()) {
            // mid(3) skips the 3-byte UTF-8 byte order mark that the text formats begin with.
            QCOMPARE(QString::fromUtf8(data.mid(3)), expected);
            return;
        }
        // HTML and RTF: the only 1900-08-14 left is the one inside the text column.
        QCOMPARE(data.count("1900-08-14"), qsizetype(1));
        QVERIFY(!data.contains("1901-08-13"));
        QVERIFY(data.contains("2024-05-01"));
        QVERIFY(data.contains("2024-05-02"));
    }

    // Enough rows for CONTINUE records in the string table and several FAT sectors,
    // and long strings that cross record boundaries.
    void bigXls()
    {
        // Every tenth row has a 4000-character third cell and the rest have 300. This makes
        // string-table records overflow into continuations. The leading row number makes each
        // string distinct, so no two rows can share one entry.
        QList<QVariantList> rows;
        for (int i = 0; i < 20000; ++i)
            rows << QVariantList {QStringLiteral("货品%1").arg(i), double(i) / 4,
                QString::number(i) + QString(i % 10 == 0 ? 4000 : 300, QChar(0x4E00 + i % 50))};
        const ExportTable t
            = ExportTable::fromRows({{QStringLiteral("名称"), QString(), -1}, {QStringLiteral("数量"), QString(), -1},
                                        {QStringLiteral("说明"), QString(), -1}},
                rows);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("big.xls"));
        QString err;
        QVERIFY2(GridExporter::write(t, out, GridExporter::Xls, &err), qPrintable(err));
        // 109 * 128 * 512 is 7,143,424 bytes.
        QVERIFY(QFileInfo(out).size() > 109 * 128 * 512); // beyond the FAT sectors the header lists
        auto r = WorkbookReader::open(out, &err);
        QVERIFY2(r, qPrintable(err));
        QList<QStringList> back;
        QVERIFY2(r->readSheet(0, &back), qPrintable(r->errorString()));
        QCOMPARE(back.size(), 20001);
        // Sampled rows: the first two, one in the middle, and the last; offset by one for the
        // title row.
        for (int i : {0, 1, 4321, 19999}) {
            QCOMPARE(back.at(i + 1).at(0), rows.at(i).at(0).toString());
            QCOMPARE(back.at(i + 1).at(1).toDouble(), rows.at(i).at(1).toDouble());
            QCOMPARE(back.at(i + 1).at(2), rows.at(i).at(2).toString());
        }
    }

    void xlsRowLimit()
    {
        ExportTable t;
        t.columns = {{QStringLiteral("n"), QString(), -1}};
        t.rowCount = 70000;
        // A value callback stands in for row storage, so 70000 rows cost nothing to build; each
        // cell is its own row index.
        t.value = [](qsizetype r, int) { return QVariant(double(r)); };
        QTemporaryDir dir;
        QString err;
        // The xls write must fail, name xlsx in its message, and leave no file behind. The same
        // table then writes to xlsx, which reads back with 70001 rows including the title.
        QVERIFY(!GridExporter::write(t, dir.filePath(QStringLiteral("x.xls")), GridExporter::Xls, &err));
        QVERIFY2(err.contains(QLatin1String("xlsx")), qPrintable(err));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.xls"))));
        QVERIFY2(
            GridExporter::write(t, dir.filePath(QStringLiteral("x.xlsx")), GridExporter::Xlsx, &err), qPrintable(err));
        auto r = WorkbookReader::open(dir.filePath(QStringLiteral("x.xlsx")), &err);
        QVERIFY(r);
        QList<QStringList> back;
        QVERIFY(r->readSheet(0, &back));
        QCOMPARE(back.size(), 70001);
        QCOMPARE(back.last().first(), QStringLiteral("69999"));
    }

    // The formats with one title row carry the upper title before the column's own.
    void twoRowTitlesInOneRow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        // The expected TXT and CSV differ only in money cells. CSV writes "1234.50" ungrouped. TXT
        // is derived by swapping commas for tabs, which also splits the quoted "1,234.50", so the
        // next replace restores it as an unquoted grouped "1,234.50".
        QString txt
            = QStringLiteral("仓库名称,货品编号,期初结存数量,期初结存金额,本期入库数量,本期入库金额,期末结存数量,"
                             "备注\r\n总仓,A001,10,\"1,234.50\",2.5,30.00,12.5,<b>\r\n"
                             "分仓,B-02,0,0.00,-1,-12.00,-1,\r\n");
        QString csv = txt;
        csv.replace(QLatin1String("\"1,234.50\""), QLatin1String("1234.50"));
        txt.replace(QLatin1Char(','), QLatin1Char('\t'));
        txt.replace(QLatin1String("\"1\t234.50\""), QLatin1String("1,234.50"));
        QTest::newRow("txt") << int(GridExporter::Txt) << txt;
        QTest::newRow("csv") << int(GridExporter::Csv) << csv;
    }

    void twoRowTitlesInOneRow()
    {
        QFETCH(int, type);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("depot.") + GridExporter::extension(type));
        QString err;
        QVERIFY2(GridExporter::write(twoRowFixture(), out, type, &err), qPrintable(err));
        const QByteArray data = readAll(out);
        // Both text formats start with a UTF-8 byte order mark.
        QVERIFY(data.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(data.mid(3)), expected);
    }

    void twoRowTitlesInRtf()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("depot.rtf"));
        QString err;
        QVERIFY2(GridExporter::write(twoRowFixture(), out, GridExporter::Rtf, &err), qPrintable(err));
        const QByteArray data = readAll(out);
        // One title row (repeated on every page), its eight cells holding the combined titles.
        QCOMPARE(data.count("\\trhdr"), qsizetype(1));
        const qsizetype titleRow = data.indexOf("\\trhdr");
        const QByteArray titles = data.mid(titleRow, data.indexOf("\\row", titleRow) - titleRow);
        QCOMPARE(titles.count("\\cell"), qsizetype(8));
        auto rtf = [](const char* text) {
            QByteArray b;
            for (QChar ch : QString::fromUtf8(text))
                b += "\\u" + QByteArray::number(int(qint16(ch.unicode()))) + '?';
            return b;
        };
        QStringList order;
        qsizetype at = 0;
        // Each title is searched for from just past the previous match, so finding all eight also
        // proves they appear in this order.
        for (const char* t : {"仓库名称", "货品编号", "期初结存数量", "期初结存金额", "本期入库数量", "本期入库金额",
                 "期末结存数量", "备注"}) {
            const qsizetype i = titles.indexOf("\\b " + rtf(t) + "\\b0\\cell", at);
            QVERIFY2(i >= 0, t);
            at = i + 1;
        }
        // The data rows are those of any table.
        QVERIFY(data.contains("\\u24635?\\u20179?\\cell")); // 总仓
        QVERIFY(data.contains("1,234.50\\cell"));
    }

    // HTML has real title rows: rowspan for titles over both rows, colspan for groups.
    void twoRowTitlesInHtml()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("depot.htm"));
        QString err;
        QVERIFY2(GridExporter::write(twoRowFixture(), out, GridExporter::Htm, &err), qPrintable(err));
        const QString html = QString::fromUtf8(readAll(out));
        const QString head = QStringLiteral(
            "<table>\r\n"
            "<tr><th rowspan=\"2\">仓库名称</th><th rowspan=\"2\">货品编号</th><th colspan=\"2\">期初结存</th>"
            "<th colspan=\"2\">本期入库</th><th>期末结存</th><th rowspan=\"2\">备注</th></tr>\r\n"
            "<tr><th>数量</th><th>金额</th><th>数量</th><th>金额</th><th>数量</th></tr>\r\n"
            "<tr><td>总仓</td><td>A001</td><td align=\"right\">10</td>");
        QVERIFY2(html.contains(head), qPrintable(html));
        QVERIFY(html.contains(QStringLiteral("<td>&lt;b&gt;</td></tr>")));
        // Four rows in total: the two title rows and the two data rows, so nothing else in the
        // table opens a row.
        QCOMPARE(html.count(QStringLiteral("<tr>")), 4);
    }

    // The workbooks have two title rows with merged areas, read back cell for cell.
    void twoRowTitlesInWorkbooks_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("xls") << int(GridExporter::Xls);
        QTest::newRow("xlsx") << int(GridExporter::Xlsx);
    }

    void twoRowTitlesInWorkbooks()
    {
        QFETCH(int, type);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("depot.") + GridExporter::extension(type));
        QString err;
        QVERIFY2(GridExporter::write(twoRowFixture(), out, type, &err), qPrintable(err));
        auto r = WorkbookReader::open(out, &err);
        QVERIFY2(r, qPrintable(err));
        QList<QStringList> rows;
        QVERIFY2(r->readSheet(0, &rows), qPrintable(r->errorString()));
        const QList<QStringList> expected {
            {QStringLiteral("仓库名称"), QStringLiteral("货品编号"), QStringLiteral("期初结存"), QString(),
                QStringLiteral("本期入库"), QString(), QStringLiteral("期末结存"), QStringLiteral("备注")},
            {QString(), QString(), QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("数量"),
                QStringLiteral("金额"), QStringLiteral("数量"), QString()},
            {QStringLiteral("总仓"), QStringLiteral("A001"), QStringLiteral("10"), QStringLiteral("1234.5"),
                QStringLiteral("2.5"), QStringLiteral("30"), QStringLiteral("12.5"), QStringLiteral("<b>")},
            {QStringLiteral("分仓"), QStringLiteral("B-02"), QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("-1"), QStringLiteral("-12"), QStringLiteral("-1"), QString()},
        };
        QCOMPARE(rows, expected);
        // A group of one column needs no merged area.
        const QStringList merges {QStringLiteral("A1:A2"), QStringLiteral("B1:B2"), QStringLiteral("C1:D1"),
            QStringLiteral("E1:F1"), QStringLiteral("H1:H2")};
        // The reader is picked by format, and both must give the same sorted list.
        QCOMPARE(type == GridExporter::Xls ? xlsMerges(out) : xlsxMerges(out), merges);
    }

    // A table without upper titles keeps its one title row and merges nothing.
    void oneTitleRowMergesNothing_data() { twoRowTitlesInWorkbooks_data(); }

    void oneTitleRowMergesNothing()
    {
        QFETCH(int, type);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("goods.") + GridExporter::extension(type));
        QString err;
        QVERIFY2(GridExporter::write(fixture(), out, type, &err), qPrintable(err));
        QCOMPARE(type == GridExporter::Xls ? xlsMerges(out) : xlsxMerges(out), QStringList());
    }

    // The second title row counts against the rows an Excel 97 sheet holds.
    void xlsRowLimitWithTwoTitleRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<bool>("fits");
        // An xls sheet here holds 65536 rows. One title row plus 65535 data rows fills it, and two
        // title rows plus 65534 fill it too. Two title rows plus 65535 is 65537, which must fail
        // and point to xlsx.
        QTest::newRow("one title row, full sheet") << 65535 << false << true;
        QTest::newRow("two title rows, full sheet") << 65534 << true << true;
        QTest::newRow("two title rows, one too many") << 65535 << true << false;
    }

    void xlsRowLimitWithTwoTitleRows()
    {
        QFETCH(int, rows);
        QFETCH(bool, upper);
        QFETCH(bool, fits);
        ExportTable t;
        t.columns = {{QStringLiteral("数量"), QString(), -1, upper ? QStringLiteral("期初结存") : QString()},
            {QStringLiteral("金额"), QString(), -1, upper ? QStringLiteral("期初结存") : QString()}};
        t.rowCount = rows;
        t.value = [](qsizetype r, int) { return QVariant(double(r)); };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("x.xls"));
        QString err;
        QCOMPARE(GridExporter::write(t, file, GridExporter::Xls, &err), fits);
        if (!fits) {
            QVERIFY2(err.contains(QLatin1String("xlsx")), qPrintable(err));
            return;
        }
        auto r = WorkbookReader::open(file, &err);
        QVERIFY2(r, qPrintable(err));
        QList<QStringList> back;
        QVERIFY(r->readSheet(0, &back));
        // In both fitting cases the sheet reads back with exactly 65536 rows, and the last data
        // cell holds rows - 1 from the value callback.
        QCOMPARE(back.size(), 65536);
        QCOMPARE(back.last().first(), QString::number(rows - 1));
    }

    // A text that starts like a formula gets an apostrophe, so a spreadsheet opening the
    // file shows it as text; numbers are never touched, whatever their sign. Whether a
    // cell is a number is its value's kind (or a number in a number column), not its look.
    void formulaTextIsInert_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("written"); // the data row as the file holds it

        // HTML cells whose text was given an apostrophe also carry this text number-format style.
        // Plain text and number cells are written without it.
        const QString s = QStringLiteral("<td style=\"mso-number-format:'\\@'\">");
        struct Row
        {
            const char* name;
            QVariant value;
            QString format;
            QString txt, csv, htm;
        };
        // Each row gives the expected data row for TXT, CSV and HTML. CSV quotes a cell containing
        // a CR or quotes, and doubles the inner quotes, but leaves a tab bare; TXT turns a tab or
        // CR into a space. HTML escapes quotes as &quot;. Numeric values are right-aligned and
        // never apostrophed. In a money column, text that reads as a number is formatted as money,
        // while "-1+1" stays apostrophed text.
        const QList<Row> rows {
            {"=1+1", QStringLiteral("=1+1"), {}, QStringLiteral("'=1+1"), QStringLiteral("'=1+1"),
                s + QStringLiteral("'=1+1</td>")},
            {"+1", QStringLiteral("+1"), {}, QStringLiteral("'+1"), QStringLiteral("'+1"),
                s + QStringLiteral("'+1</td>")},
            {"-1+1", QStringLiteral("-1+1"), {}, QStringLiteral("'-1+1"), QStringLiteral("'-1+1"),
                s + QStringLiteral("'-1+1</td>")},
            {"@SUM", QStringLiteral("@SUM(A1)"), {}, QStringLiteral("'@SUM(A1)"), QStringLiteral("'@SUM(A1)"),
                s + QStringLiteral("'@SUM(A1)</td>")},
            // Text files carry a tab or line break inside a cell as a space.
            {"tab", QStringLiteral("\tx"), {}, QStringLiteral("' x"), QStringLiteral("'\tx"),
                s + QStringLiteral("'\tx</td>")},
            {"carriage return", QStringLiteral("\rx"), {}, QStringLiteral("' x"), QStringLiteral("\"'\rx\""),
                s + QStringLiteral("'\rx</td>")},
            {"hyperlink", QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), {},
                QStringLiteral("'=HYPERLINK(\"http://x\",\"y\")"),
                QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""),
                s + QStringLiteral("'=HYPERLINK(&quot;http://x&quot;,&quot;y&quot;)</td>")},
            {"dde", QStringLiteral("=cmd|' /C calc'!A0"), {}, QStringLiteral("'=cmd|' /C calc'!A0"),
                QStringLiteral("'=cmd|' /C calc'!A0"), s + QStringLiteral("'=cmd|' /C calc'!A0</td>")},
            {"plain text", QStringLiteral("螺丝 M6-8"), {}, QStringLiteral("螺丝 M6-8"), QStringLiteral("螺丝 M6-8"),
                QStringLiteral("<td>螺丝 M6-8</td>")},
            // Text, so it gets the apostrophe: a code such as "-001" stays as typed.
            {"text -5", QStringLiteral("-5"), {}, QStringLiteral("'-5"), QStringLiteral("'-5"),
                s + QStringLiteral("'-5</td>")},
            {"number -5", -5, {}, QStringLiteral("-5"), QStringLiteral("-5"),
                QStringLiteral("<td align=\"right\">-5</td>")},
            {"number 3.5", 3.5, {}, QStringLiteral("3.5"), QStringLiteral("3.5"),
                QStringLiteral("<td align=\"right\">3.5</td>")},
            {"negative amount", -1234.5, QStringLiteral(",0.00"), QStringLiteral("-1,234.50"),
                QStringLiteral("-1234.50"), QStringLiteral("<td align=\"right\">-1,234.50</td>")},
            // A number column whose value the backend returned as text is still a number.
            {"amount as text", QStringLiteral("-5"), QStringLiteral(",0.00"), QStringLiteral("-5.00"),
                QStringLiteral("-5.00"), QStringLiteral("<td align=\"right\">-5.00</td>")},
            {"formula in number column", QStringLiteral("-1+1"), QStringLiteral(",0.00"), QStringLiteral("'-1+1"),
                QStringLiteral("'-1+1"), s + QStringLiteral("'-1+1</td>")},
        };
        // Only the three plain formats are checked here; the libreOffice tests cover how a
        // spreadsheet reads them.
        for (const Row& r : rows) {
            QTest::addRow("%s csv", r.name) << int(GridExporter::Csv) << r.value << r.format << r.csv;
            QTest::addRow("%s txt", r.name) << int(GridExporter::Txt) << r.value << r.format << r.txt;
            QTest::addRow("%s htm", r.name) << int(GridExporter::Htm) << r.value << r.format << r.htm;
        }
    }

    void formulaTextIsInert()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, written);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("cells.") + GridExporter::extension(type));
        QString err;
        const ExportTable t = ExportTable::fromRows({{QStringLiteral("名称"), format, -1}}, {{value}});
        QVERIFY2(GridExporter::write(t, out, type, &err), qPrintable(err));
        const QString data = QString::fromUtf8(readAll(out));
        QString row;
        if (type == GridExporter::Htm) {
            // The data row is the first <tr> after the first </tr>, that is, the row after the
            // title row; the + 4 skips the "<tr>" tag itself.
            const qsizetype from = data.indexOf(QLatin1String("<tr>"), data.indexOf(QLatin1String("</tr>"))) + 4;
            row = data.mid(from, data.indexOf(QLatin1String("</tr>"), from) - from);
        } else {
            // Text formats end every row with CRLF. The data row runs from after the first CRLF up
            // to the final one, so a CR inside a quoted CSV cell stays part of the row.
            QVERIFY(data.endsWith(QLatin1String("\r\n")));
            const qsizetype from = data.indexOf(QLatin1String("\r\n")) + 2;
            row = data.mid(from, data.size() - 2 - from);
        }
        QCOMPARE(row, written);
    }

    // Column titles are text too.
    void formulaTitlesAreInert()
    {
        auto col = [](const char* title, const char* upper) {
            return ExportTable::Column {QString::fromUtf8(title), QString(), -1, QString::fromUtf8(upper)};
        };
        const ExportTable t = ExportTable::fromRows(
            {col("=A", ""), col("-c", "+B"), col("d", "+B"), col("e", "")}, {{1, 2, 3, QStringLiteral("x")}});
        QTemporaryDir dir;
        QString err;
        const QString txt = dir.filePath(QStringLiteral("t.txt"));
        const QString csv = dir.filePath(QStringLiteral("t.csv"));
        const QString htm = dir.filePath(QStringLiteral("t.htm"));
        QVERIFY2(GridExporter::write(t, txt, GridExporter::Txt, &err), qPrintable(err));
        QVERIFY2(GridExporter::write(t, csv, GridExporter::Csv, &err), qPrintable(err));
        QVERIFY2(GridExporter::write(t, htm, GridExporter::Htm, &err), qPrintable(err));
        QVERIFY(readAll(txt).startsWith("\xEF\xBB\xBF'=A\t'+B-c\t'+Bd\te\r\n"));
        QVERIFY(readAll(csv).startsWith("\xEF\xBB\xBF'=A,'+B-c,'+Bd,e\r\n"));
        const QString s = QStringLiteral(" style=\"mso-number-format:'\\@'\">'");
        const QString html = QString::fromUtf8(readAll(htm));
        const QString head = QStringLiteral("<tr><th rowspan=\"2\"") + s + QStringLiteral("=A</th><th colspan=\"2\"")
            + s + QStringLiteral("+B</th><th rowspan=\"2\">e</th></tr>\r\n<tr><th") + s
            + QStringLiteral("-c</th><th>d</th></tr>");
        QVERIFY2(html.contains(head), qPrintable(html));
    }

    // What a person opening the files would see: LibreOffice reads each format with
    // formulas evaluated, and every text comes back as text, the numbers as numbers.
    // A control file holding a bare =1+1 shows the reader does evaluate it.
    void libreOfficeShowsFormulaTextAsText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("inFilter");
        QTest::addColumn<QByteArray>("control");
        // Each format gets LibreOffice's own import filter. For TXT and CSV this passes the
        // separator options together with the option that evaluates formulas on import. The
        // control file uses the same layout as an export, with a bare =1+1.
        QTest::newRow("csv") << int(GridExporter::Csv)
                             << QStringLiteral(
                                    "Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1,true")
                             << QByteArray("\xEF\xBB\xBF名称\r\n=1+1\r\n");
        QTest::newRow("txt") << int(GridExporter::Txt)
                             << QStringLiteral(
                                    "Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,false,false,false,-1,true")
                             << QByteArray("\xEF\xBB\xBF名称\r\n=1+1\r\n");
        QTest::newRow("htm") << int(GridExporter::Htm) << QStringLiteral("HTML (StarCalc)")
                             << QByteArray("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>"
                                           "<table><tr><th>名称</th></tr><tr><td>=1+1</td></tr></table></body></html>");
    }

    void libreOfficeShowsFormulaTextAsText()
    {
        QFETCH(int, type);
        QFETCH(QString, inFilter);
        QFETCH(QByteArray, control);
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed: the spreadsheet check runs where it is");
        QTemporaryDir dir;
        const QString ext = GridExporter::extension(type);
        const QString file = dir.filePath(QStringLiteral("export.") + ext);
        const QString controlFile = dir.filePath(QStringLiteral("control.") + ext);
        QList<QVariantList> rows;
        for (const auto& c : formulaCases())
            rows << QVariantList {c.value};
        QString err;
        QVERIFY2(GridExporter::write(
                     ExportTable::fromRows({{QStringLiteral("名称"), QString(), -1}}, rows), file, type, &err),
            qPrintable(err));
        {
            QFile f(controlFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(control);
        }
        const QString log = sofficeToCsv(soffice, dir, inFilter, {file, controlFile});
        const auto controlBack = parseCsv(QString::fromUtf8(readAll(dir.filePath(QStringLiteral("out/control.csv")))));
        // Two rows: the title and an unquoted "2", the evaluated formula. This proves formulas are
        // evaluated, so the export cases below are a real test.
        QVERIFY2(controlBack.size() == 2, qPrintable(log));
        QCOMPARE(controlBack.at(1), (QList<CsvField> {{QStringLiteral("2"), false}}));

        const auto back = parseCsv(QString::fromUtf8(readAll(dir.filePath(QStringLiteral("out/export.csv")))));
        QVERIFY2(back.size() == formulaCases().size() + 1, qPrintable(log));
        QCOMPARE(back.at(0), (QList<CsvField> {{QStringLiteral("名称"), true}}));
        for (int i = 0; i < formulaCases().size(); ++i) {
            const FormulaCase& c = formulaCases().at(i);
            QCOMPARE(back.at(i + 1).size(), 1);
            const CsvField got = back.at(i + 1).first();
            // A cell comes back quoted exactly when it is text, because the conversion quotes text
            // cells and leaves numbers bare.
            QVERIFY2(got.quoted == c.text, c.name);
            // HTML folds a tab or line break into a space, and the text files carry one as a space.
            QCOMPARE(got.text.simplified(), c.shown);
        }
    }

    void unwritableFile()
    {
        QString err;
        // Each type number from 1 to 6 must fail for a path in a directory that does not exist,
        // and must leave a non-empty error message.
        for (int type = 1; type <= 6; ++type) {
            QVERIFY(!GridExporter::write(fixture(), QStringLiteral("/nonexistent-dir/x"), type, &err));
            QVERIFY(!err.isEmpty());
        }
    }

    // The check a person would make: a spreadsheet program opens both workbooks and
    // shows the same cells. Runs where LibreOffice is installed.
    void libreOfficeOpensWorkbooks_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("xls") << int(GridExporter::Xls);
        QTest::newRow("xlsx") << int(GridExporter::Xlsx);
    }

    void libreOfficeOpensWorkbooks()
    {
        QFETCH(int, type);
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice is not installed");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("goods.") + GridExporter::extension(type));
        QString err;
        QVERIFY2(GridExporter::write(fixture(), file, type, &err), qPrintable(err));
        QProcess p;
        p.setWorkingDirectory(dir.path());
        // This conversion passes fewer filter options than sofficeToCsv, so the CSV quotes only
        // fields that contain a comma, quote or line break. It shows cells with their column
        // number formats, so 0.1 appears as 0.10 and 1234.5 as a quoted "1,234.50".
        p.start(soffice,
            {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                dir.filePath(QStringLiteral("out")), file});
        QVERIFY(p.waitForFinished(180000));
        const QByteArray csv = readAll(dir.filePath(QStringLiteral("out/goods.csv")));
        QVERIFY2(!csv.isEmpty(), p.readAllStandardError().constData());
        const QString expected
            = QStringLiteral("货品编号,名称,数量,单价,金额,日期\n"
                             "A001,\"螺丝 M6, \"\"加长\"\"\",12.5,\"1,234.50\",\"15,431.25\",2024-03-05\n"
                             "B-02,\"两行\n说明 <b>&\",3,0.10,0.30,2024-12-31\n"
                             "C{3}\\,,-2,\"1,000,000.00\",\"-2,000,000.00\",\n");
        QString got = QString::fromUtf8(csv);
        // Line endings are normalized to LF so the comparison does not depend on which ending
        // LibreOffice writes.
        got.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QCOMPARE(got, expected);
    }

    // The type's extension is added only when the path does not already end with it, in any letter
    // case and even without a dot, as "goodstxt" shows. Any other extension stays in place and
    // gets the new one appended after it, as in "goods.csv.xls".
    void extensionRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("result");
        QTest::newRow("no extension") << QStringLiteral("/tmp/goods") << 2 << QStringLiteral("/tmp/goods.txt");
        QTest::newRow("upper case kept") << QStringLiteral("/tmp/goods.TXT") << 2 << QStringLiteral("/tmp/goods.TXT");
        QTest::newRow("no dot kept") << QStringLiteral("/tmp/goodstxt") << 2 << QStringLiteral("/tmp/goodstxt");
        QTest::newRow("other extension") << QStringLiteral("/tmp/goods.csv") << 1
                                         << QStringLiteral("/tmp/goods.csv.xls");
        QTest::newRow("xlsx") << QStringLiteral("/tmp/goods") << 6 << QStringLiteral("/tmp/goods.xlsx");
        QTest::newRow("xlsx kept") << QStringLiteral("/tmp/goods.XLSX") << 6 << QStringLiteral("/tmp/goods.XLSX");
    }

    void extensionRule()
    {
        QFETCH(QString, typed);
        QFETCH(int, type);
        QFETCH(QString, result);
        QCOMPARE(GridExporter::withExtension(typed, type), result);
    }
};

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
