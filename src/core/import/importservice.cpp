/*
 * Turns a worksheet into checked records and writes them. readSheet and fromCells find the title
 * row and the data rows; buildPreview maps sheet columns to table fields through an ImportMapping
 * and checks every mapped cell with columnValue, keeping the text and its sheet row number.
 * importMaster converts the preview into goods, client or supplier records and inserts them in
 * batches in one serialized transaction, with an opening-stock line for each good; documentLines
 * instead builds document lines as if each code were typed. Row problems are gathered as refusals
 * sorted by sheet row, and progress and cancel go through TaskControl and an optional callback.
 */
#include "importservice.h"

#include "app/backgroundtask.h"
#include "app/rights.h"
#include "app/session.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "data/numbertext.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "data/valuelimits.h"
#include "data/workbook/workbookreader.h"
#include "documents/lineediting.h"
#include "log/operationlog.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace {
const Schema::Column* importColumn(const QString& table, const QString& field)
{
    // Any column of the schema table is returned, whatever its type; nullptr for an unknown table
    // or column.
    const Schema::Table* t = Schema::table(table);
    if (!t)
        return nullptr;
    for (const Schema::Column& c : t->columns)
        if (c.name.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// A cell's text in a refusal: its start, control characters shown as "?".
QString importShown(const QString& text)
{
    // At most 20 characters are shown. A character outside the basic plane is two surrogates, so
    // it shows as two question marks.
    QString shown = text.left(20);
    for (QChar& ch : shown)
        if (ch.category() == QChar::Other_Control || ch.isSurrogate())
            ch = QLatin1Char('?');
    return shown;
}

bool importRowBlank(const QStringList& row)
{
    // A row of whitespace, or with no cells at all, is blank.
    for (const QString& s : row)
        if (!s.trimmed().isEmpty())
            return false;
    return true;
}

// Codes of the list that the table already holds, asked in slices so the
// number of bound values stays within what both backends take.
bool importStoredCodes(QSqlQuery& q, const QString& sql, const QStringList& codes, SqlParams params, QSet<QString>* out)
{
    // E.g. 1200 codes give three statements of 500, 500 and 200 codes; an empty list runs none and
    // succeeds with nothing found.
    constexpr int slice = 500;
    for (int i = 0; i < codes.size(); i += slice) {
        // The same key is bound again for each slice; params is a copy, so the caller's values are
        // untouched.
        params.insert(QStringLiteral("codes"), codes.mid(i, slice));
        if (!Sql::exec(q, sql, params))
            return false;
        while (q.next())
            out->insert(q.value(0).toString());
    }
    q.finish();
    return true;
}

QString importRefusalMessage(const QList<ImportRefusal>& refusals)
{
    // The head line comes first, then one line per refusal in the order given.
    QStringList lines {ImportService::refusedHeadText()};
    for (const ImportRefusal& r : refusals)
        lines << ImportService::refusalLine(r);
    return lines.join(QLatin1Char('\n'));
}

ImportOutcome importRefused(QList<ImportRefusal> refusals)
{
    ImportOutcome o;
    o.result = ServiceResult::Refused;
    // The sort is stable, so several refusals of one row stay in the order they were found, column
    // by column.
    std::stable_sort(refusals.begin(), refusals.end(),
        [](const ImportRefusal& a, const ImportRefusal& b) { return a.sheetRow < b.sheetRow; });
    o.refusals = refusals;
    o.message = importRefusalMessage(refusals);
    return o;
}

ImportOutcome importOutcome(ServiceResult result, const QString& message)
{
    ImportOutcome o;
    o.result = result;
    o.message = message;
    return o;
}

ImportOutcome importCancelled()
{
    // A cancel is reported as a refusal carrying the cancelled flag, so callers can tell it from a
    // real one.
    ImportOutcome o = importOutcome(ServiceResult::Refused, ImportService::cancelledText());
    o.cancelled = true;
    return o;
}
} // namespace

const ImportTarget* ImportTarget::find(int type)
{
    // The list is built once and never changes, so the returned pointer stays valid for the whole
    // run; types 0 to 2 are master data and the listed document kinds all fill depotD.
    static const QList<ImportTarget> targets = [] {
        QList<ImportTarget> t {
            {0, QStringLiteral("t_client"), QStringLiteral("sample3.xls"), 110},
            {1, QStringLiteral("t_client"), QStringLiteral("sample2.xls"), 107},
            {2, QStringLiteral("t_goods"), QStringLiteral("sample1.xls"), 106},
        };
        for (int type : {10, 11, 12, 13, 14, 20, 21, 22, 23, 30, 31})
            t << ImportTarget {type, QStringLiteral("depotD"), QStringLiteral("sample10.xls"), 0};
        return t;
    }();
    for (const ImportTarget& t : targets)
        if (t.type == type)
            return &t;
    return nullptr;
}

bool ImportSheet::fromCells(const QList<QStringList>& cells, ImportSheet* out, QString* error)
{
    *out = ImportSheet();
    int title = 0;
    // Leading blank rows are skipped; the first row with any text is the title row.
    while (title < cells.size() && importRowBlank(cells[title]))
        ++title;
    if (title >= cells.size()) {
        *error = emptySheetText();
        return false;
    }
    for (const QString& c : cells[title])
        out->columns << c.trimmed();
    for (int i = title + 1; i < cells.size(); ++i)
        out->rows << cells[i];
    // Sheet rows count from 1: title index 0 is row 1, so data starts at row 2. After two blank
    // rows the title is index 2, row 3, and data begins at row 4.
    out->firstDataRow = title + 2;
    // Blank rows in between stay (they are dropped later); only blank rows count for nothing.
    bool anyData = false;
    for (const QStringList& r : out->rows)
        anyData = anyData || !importRowBlank(r);
    // A title with only blank rows below it is refused, so a sheet that fromCells accepts has at
    // least one row of text.
    if (!anyData) {
        *error = titleOnlyText();
        return false;
    }
    return true;
}

int ImportPreview::indexOf(const QString& field) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ImportPreview::text(int row, const QString& field) const
{
    const int c = indexOf(field);
    // An unknown field, a row out of range or a short row all read as empty text.
    return c < 0 || row < 0 || row >= rows.size() || c >= rows[row].size() ? QString() : rows[row][c];
}

void ImportPreview::removeRow(int row)
{
    if (row < 0 || row >= rows.size())
        return;
    // Rows and sheetRows are removed together, so the row numbers given in refusals still match
    // the lines of the preview.
    rows.removeAt(row);
    sheetRows.removeAt(row);
}

QString ImportService::refusalLine(const ImportRefusal& r)
{
    return QStringLiteral("第%1行：").arg(r.sheetRow) + r.reason;
}

bool ImportService::sheetNames(const QString& path, QStringList* sheets, QString* error)
{
    const std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(path, error);
    if (!reader)
        return false;
    *sheets = reader->sheetNames();
    if (sheets->isEmpty()) {
        *error = ImportSheet::emptySheetText();
        return false;
    }
    return true;
}

bool ImportService::readSheet(const QString& path, int sheet, ImportSheet* out, QString* error)
{
    const std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(path, error);
    if (!reader)
        return false;
    // Each call opens the file anew; a sheet index out of range is reported like an empty sheet.
    if (sheet < 0 || sheet >= reader->sheetNames().size()) {
        *error = ImportSheet::emptySheetText();
        return false;
    }
    QList<QStringList> cells;
    if (!reader->readSheet(sheet, &cells)) {
        *error = reader->errorString();
        return false;
    }
    return ImportSheet::fromCells(cells, out, error);
}

bool ImportService::columnValue(
    const QString& table, const QString& field, const QString& text, QVariant* out, QString* reason)
{
    const Schema::Column* c = importColumn(table, field);
    auto refuse = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Only a column the schema knows can be converted; reason is optional.
    if (!c)
        return refuse(QStringLiteral("没有字段“%1”").arg(field));
    const QString t = text.trimmed();
    switch (c->type) {
    case Schema::Type::Text:
        // Text is trimmed before its limits are checked, and the trimmed text is what gets stored.
        if (const QString why = ValueLimits::textProblem(table, c->name, t); !why.isEmpty())
            return refuse(QStringLiteral("“%1”").arg(importShown(t)) + why);
        // Empty text is stored empty, as the edit windows store it, not NULL.
        *out = t.isNull() ? QStringLiteral("") : t;
        return true;
    case Schema::Type::Memo:
        // Memo text is checked and stored as given, untrimmed.
        if (const QString why = ValueLimits::textProblem(table, c->name, text); !why.isEmpty())
            return refuse(QStringLiteral("“%1”").arg(importShown(text)) + why);
        *out = text.isNull() ? QStringLiteral("") : text;
        return true;
    case Schema::Type::Float:
    case Schema::Type::Money:
    case Schema::Type::Int:
    case Schema::Type::Bit: {
        double v = 0;
        switch (NumberText::parse(t, &v)) {
        // An empty number converts to null; importMaster turns it into 0 for Float and Money
        // columns.
        case NumberText::Parse::Empty:
            *out = QVariant();
            return true;
        case NumberText::Parse::Invalid:
            return refuse(QStringLiteral("“%1”不是数字").arg(t.left(20)));
        case NumberText::Parse::Number:
            break;
        }
        // Bit takes only 0 or 1; Int and Bit must be whole, so "2.5" is refused for either.
        if (c->type == Schema::Type::Bit && v != 0 && v != 1)
            return refuse(QStringLiteral("“%1”只能是0或1").arg(t));
        if ((c->type == Schema::Type::Int || c->type == Schema::Type::Bit) && v != std::trunc(v))
            return refuse(QStringLiteral("“%1”不是整数").arg(importShown(t)));
        if (const QString why = ValueLimits::numberProblem(table, c->name, v); !why.isEmpty())
            return refuse(QStringLiteral("“%1”").arg(importShown(t)) + why);
        *out = c->type == Schema::Type::Int || c->type == Schema::Type::Bit ? QVariant(qint64(v)) : QVariant(v);
        return true;
    }
    case Schema::Type::DateTime: {
        // An empty date is stored as the empty-date value, never as null.
        if (t.isEmpty()) {
            *out = Dates::sqlDate(Dates::emptyDate());
            return true;
        }
        const QDate d = Dates::parseDate(t);
        if (!d.isValid())
            return refuse(QStringLiteral("“%1”不是日期（yyyy-mm-dd）").arg(t.left(20)));
        *out = Dates::sqlDate(d);
        return true;
    }
    case Schema::Type::Identity:
    case Schema::Type::Blob:
        break;
    }
    // Identity and Blob columns, and any type not handled above, end here.
    return refuse(QStringLiteral("字段“%1”不能导入").arg(field));
}

ImportService::PreviewResult ImportService::buildPreview(const ImportSheet& sheet, const ImportMapping& mapping,
    ImportPreview* out, QString* badColumn, const Progress& progress)
{
    *out = ImportPreview();
    for (const ImportMapping::Row& m : mapping.rows()) {
        out->fields << m.field;
        out->captions << m.caption;
    }
    // Which sheet column each mapping row reads; -1 when it is not imported.
    QList<int> source;
    // Each mapping row reads the sheet column whose trimmed title equals its sheet column text
    // exactly; an empty one reads nothing.
    for (const ImportMapping::Row& m : mapping.rows()) {
        if (m.excelColumn.isEmpty()) {
            source << -1;
            continue;
        }
        const int c = int(sheet.columns.indexOf(m.excelColumn));
        // A sheet column the mapping names but the sheet lacks fails the whole preview, naming
        // that column.
        if (c < 0) {
            *badColumn = m.excelColumn;
            return PreviewResult::Failed;
        }
        source << c;
    }
    const int total = int(sheet.rows.size());
    for (int r = 0; r < total; ++r) {
        const QStringList& cells = sheet.rows[r];
        QStringList row;
        bool any = false;
        for (int m = 0; m < source.size(); ++m) {
            if (source[m] < 0) {
                row << QString();
                continue;
            }
            // A row shorter than the sheet column index reads as empty.
            const QString text = source[m] < cells.size() ? cells[source[m]] : QString();
            QVariant value;
            // The first cell that does not convert stops the preview and names its sheet column,
            // so every value kept here is known to convert.
            if (!columnValue(mapping.table(), mapping.rows()[m].field, text, &value)) {
                *badColumn = mapping.rows()[m].excelColumn;
                return PreviewResult::Failed;
            }
            // The preview keeps trimmed text, not the converted value; importMaster converts it
            // again.
            row << text.trimmed();
            any = any || !text.trimmed().isEmpty();
        }
        // A row the mapping finds nothing in is no row of the import.
        if (any) {
            out->rows << row;
            out->sheetRows << sheet.firstDataRow + r;
        }
        // Progress is reported every 200 rows and once at the end, and a cancel is honoured only
        // at those points.
        if (r % 200 == 199 || r + 1 == total) {
            TaskControl::progress(r + 1, total);
            if (TaskControl::cancelRequested() || (progress && !progress(r + 1, total)))
                return PreviewResult::Cancelled;
        }
    }
    return PreviewResult::Done;
}

bool ImportService::openingDepots(const ServiceContext& ctx, QStringList* depots)
{
    const Session& s = ctx.who();
    SqlParams p = s.depotParams();
    // Only the depots the session may use are listed, in the order of F_ID.
    return ctx.data().FillList(QStringLiteral("select f_name from t_code Where (F_type = 'depot') ")
            + s.depotNameClause() + QStringLiteral("order by F_ID"),
        *depots, p);
}

ImportOutcome ImportService::importMaster(const ServiceContext& ctx, int targetType, const ImportPreview& preview,
    const QString& openingDepot0, const Options& options)
{
    const ImportTarget* target = ImportTarget::find(targetType);
    // Document-line targets and unknown types are refused here; documentLines handles the document
    // kinds.
    if (!target || target->isDocumentLines())
        return importOutcome(ServiceResult::Refused, QStringLiteral("不能导入的资料类型：%1").arg(targetType));
    const bool goods = targetType == 2;
    const QString depot = openingDepot0.trimmed();

    // Rights first: nothing is read or written for an operator who may not import.
    bool failed = false;
    // Checks run in order: the action's right, then the goods or clients right, then the depot for
    // goods; the first refusal is logged and returned.
    QString refusal = Rights::actionRefusal(ctx, target->actionCode, &failed);
    if (failed)
        return importOutcome(ServiceResult::Failed, DataModule::execFailText());
    if (refusal.isEmpty())
        refusal = Rights::refusal(ctx, goods ? Session::Right::Goods : Session::Right::Clients);
    if (refusal.isEmpty() && goods && !depot.isEmpty())
        refusal = Rights::depotRefusal(ctx, depot);
    if (!refusal.isEmpty()) {
        Rights::logRefusal(ctx, refusal);
        return importOutcome(ServiceResult::Forbidden, refusal);
    }

    DataModule& data = ctx.data();
    if (goods) {
        QStringList depots;
        // The chosen depot must be among all depots, a list that is not narrowed by the session.
        if (!data.FillList(QStringLiteral("select f_name from t_code Where (F_type = 'depot') "), depots))
            return importOutcome(ServiceResult::Failed, DataModule::execFailText());
        if (depot.isEmpty() || !depots.contains(depot))
            return importOutcome(ServiceResult::Refused, QStringLiteral("请选择期初仓库！"));
    }

    // Each preview column once, under the schema's spelling; the fixed columns
    // the import sets itself are not taken from the sheet.
    const QStringList fixed = goods ? QStringList {QStringLiteral("F_Flag")}
                                    : QStringList {QStringLiteral("F_UseFlag"), QStringLiteral("F_operFlag")};
    QStringList columns;
    QList<int> from;
    for (int i = 0; i < preview.fields.size(); ++i) {
        // Any unknown preview field refuses the whole import; a repeated field is used only once,
        // from its first position.
        const QString f = ImportMapping::checkedField(target->table, preview.fields[i]);
        if (f.isEmpty())
            return importOutcome(ServiceResult::Refused, QStringLiteral("字段“%1”不能导入").arg(preview.fields[i]));
        if (columns.contains(f, Qt::CaseInsensitive) || fixed.contains(f, Qt::CaseInsensitive))
            continue;
        columns << f;
        from << i;
    }
    // indexOf compares exactly, so these find a column only under the schema's spelling given
    // here.
    const int codeAt = int(columns.indexOf(QStringLiteral("F_Code")));
    const int nameAt = int(columns.indexOf(QStringLiteral("F_Name")));
    int amountAt = goods ? int(columns.indexOf(QStringLiteral("F_BegAmount"))) : -1;
    const int priceAt = goods ? int(columns.indexOf(QStringLiteral("F_EnterPrice"))) : -1;
    // Goods need an opening quantity; when the sheet gives none, the column is added with no
    // source, so it reads empty text.
    if (goods && amountAt < 0) {
        columns << QStringLiteral("F_BegAmount");
        from << -1;
        amountAt = int(columns.size()) - 1;
    }

    // Every row converted and checked before anything is written.
    const QString codeWord = goods ? QStringLiteral("货品编号")
        : targetType == 1          ? QStringLiteral("客户编号")
                                   : QStringLiteral("供应商编号");
    const QString nameWord = goods ? QStringLiteral("货品名称")
        : targetType == 1          ? QStringLiteral("客户名称")
                                   : QStringLiteral("供应商名称");
    // Progress counts rows of the sheet: checking them is one pass, writing them
    // one more (two for goods with their opening lines). A cancel on a worker
    // stops it like the callback does, and nothing stays written.
    const int rowCount = int(preview.rows.size());
    // E.g. goods make two writing passes, so checking takes a third of the progress bar; clients
    // and suppliers take half.
    const int passes = goods ? 2 : 1;
    const double checkShare = 1.0 / (passes + 1);
    auto report = [&](double fraction) {
        // E.g. 300 rows with a check share of one third: after row 200 the fraction is 0.222, and
        // 67 rows are reported as done.
        const int done = qMin(rowCount, int(std::lround(fraction * rowCount)));
        TaskControl::progress(done, rowCount);
        return !TaskControl::cancelRequested() && (!options.progress || options.progress(done, rowCount));
    };

    QList<ImportRefusal> refusals;
    QList<QVariantList> values;
    QList<int> sheetRows;
    QStringList codes;
    QHash<QString, int> firstRowOfCode;
    for (int r = 0; r < rowCount; ++r) {
        if (r % 200 == 199 && !report(checkShare * (r + 1) / rowCount))
            return importCancelled();
        // Without a recorded sheet row, the row is taken to lie directly under a title on row 1.
        const int sheetRow = r < preview.sheetRows.size() ? preview.sheetRows[r] : r + 2;
        QVariantList row;
        bool bad = false;
        // Conversion goes on after a bad cell, so every bad column of a row is reported at once.
        for (int c = 0; c < columns.size(); ++c) {
            const QString text
                = from[c] >= 0 && from[c] < preview.rows[r].size() ? preview.rows[r][from[c]] : QString();
            QVariant v;
            QString why;
            if (!columnValue(target->table, columns[c], text, &v, &why)) {
                const int cap = from[c] >= 0 ? from[c] : -1;
                refusals << ImportRefusal {sheetRow,
                    (cap >= 0 && cap < preview.captions.size() ? preview.captions[cap] : columns[c])
                        + QStringLiteral("：") + why};
                bad = true;
                continue;
            }
            // Numbers the operator left empty are 0, as the edit windows start them;
            // the user-defined numbers stay empty.
            const Schema::Column* col = importColumn(target->table, columns[c]);
            // E.g. an empty price becomes 0.0, while an empty F_SZ column stays null.
            if (v.isNull() && col && (col->type == Schema::Type::Float || col->type == Schema::Type::Money)
                && !columns[c].startsWith(QLatin1String("F_SZ"), Qt::CaseInsensitive))
                v = 0.0;
            row << v;
        }
        const QString code = codeAt >= 0 ? row.value(codeAt).toString() : QString();
        const QString name = nameAt >= 0 ? row.value(nameAt).toString() : QString();
        // A row with neither code nor name is skipped even when its other cells were bad, so it
        // gives no refusal.
        if (code.isEmpty() && name.isEmpty())
            continue; // a row without code and name is no record (and is not imported)
        if (bad)
            continue;
        if (code.isEmpty()) {
            refusals << ImportRefusal {sheetRow, codeWord + QStringLiteral("不能为空")};
            continue;
        }
        if (name.isEmpty()) {
            refusals << ImportRefusal {sheetRow, nameWord + QStringLiteral("不能为空")};
            continue;
        }
        // Each good gets an opening line: its value, quantity × cost price, must fit too.
        if (goods) {
            // E.g. quantity 1000 at price 12.5 is checked as 12500 against the limits of the
            // opening line's value column.
            const double amount = row.value(amountAt).toDouble();
            const double price = priceAt >= 0 ? row.value(priceAt).toDouble() : 0.0;
            if (const QString why = ValueLimits::numberProblem(
                    QStringLiteral("t_begDept"), QStringLiteral("F_totalPrice"), amount * price);
                !why.isEmpty()) {
                refusals << ImportRefusal {sheetRow, QStringLiteral("期初金额（数量×单价）") + why};
                continue;
            }
        }
        // A repeated code is refused and points at the row where the code first appeared; that
        // first row is kept.
        if (firstRowOfCode.contains(code)) {
            refusals << ImportRefusal {
                sheetRow, QStringLiteral("%1“%2”与第%3行重复").arg(codeWord, code).arg(firstRowOfCode.value(code))};
            continue;
        }
        firstRowOfCode.insert(code, sheetRow);
        codes << code;
        values << row;
        sheetRows << sheetRow;
    }
    // Nothing at all to write or report is a refusal of its own.
    if (values.isEmpty() && refusals.isEmpty())
        return importOutcome(ServiceResult::Refused, nothingText());

    Connection& c = data.connection();
    QSqlQuery q(c.db());
    QSqlQuery lineQ(c.db());
    ImportOutcome outcome;
    // The lambda returns a database message, or an empty string once outcome is set or the import
    // is done; leaving it ends the transaction guard.
    const QString dbError = [&]() -> QString {
        // Ordered with the other writers, so the test for stored codes holds until commit.
        Transaction tx(c, Transaction::Serialized);
        if (!tx.isActive())
            return tx.errorString();
        QSet<QString> stored;
        const QString storedSql = goods
            ? QStringLiteral("select F_Code from t_goods where F_Code in (:codes)")
            : QStringLiteral("select F_Code from t_client where COALESCE(F_operFlag,0) = :kind and F_Code in (:codes)");
        // For clients and suppliers, only a stored record of the same kind counts as existing.
        if (!importStoredCodes(
                q, storedSql, codes, goods ? SqlParams() : SqlParams {{QStringLiteral("kind"), targetType}}, &stored))
            return q.lastError().text();
        for (int i = 0; i < codes.size(); ++i)
            if (stored.contains(codes[i]))
                refusals << ImportRefusal {sheetRows[i], QStringLiteral("%1“%2”已经存在").arg(codeWord, codes[i])};
        // Any refusal, from the row checks or the stored codes, writes nothing: the transaction is
        // left without a commit.
        if (!refusals.isEmpty()) {
            outcome = importRefused(refusals);
            return QString();
        }

        // Column names come from the schema (checked above), values are bound.
        QStringList names = columns;
        names << fixed;
        const QString rowMarks = QLatin1Char('(')
            + QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
        const QString insertHead = QStringLiteral("insert into ") + target->table + QStringLiteral(" (")
            + names.join(QLatin1Char(',')) + QStringLiteral(") values ");
        const QString lineHead = QStringLiteral("insert into t_BegDept (F_depot, F_goodcode, F_Amount, F_price, "
                                                "F_TotalPrice) values ");
        const QString lineMarks = QStringLiteral("(?,?,?,?,?)");
        // Many rows per statement: one round trip, and on PostgreSQL one run of
        // the balance's statement trigger, per batch instead of per row.
        // Prepared again only when the number of rows changes.
        QHash<QSqlQuery*, int> preparedRows;
        auto prepare = [&](QSqlQuery& query, const QString& head, const QString& marks, int rows) {
            // The cache is keyed by the query object; an unknown query reads 0, and every batch
            // has at least one row, so its first use always prepares.
            if (preparedRows.value(&query) == rows)
                return true;
            preparedRows.remove(&query);
            if (!query.prepare(head + QStringList(rows, marks).join(QLatin1Char(','))))
                return false;
            preparedRows.insert(&query, rows);
            return true;
        };
        // at runs on across all rows of the batch, since every row's marks are numbered in one
        // statement.
        auto bindRow = [&](QSqlQuery& query, int& at, int r) {
            const QVariantList& row = values[r];
            for (const QVariant& v : row)
                query.bindValue(at++, v);
            if (goods) {
                query.bindValue(at++, 0); // imported goods are in use
            } else {
                query.bindValue(at++, 0);
                query.bindValue(at++, targetType);
            }
        };
        // Every imported good gets its opening line in the chosen depot, a zero
        // quantity included, valued at its cost price.
        auto bindLine = [&](QSqlQuery& query, int& at, int r) {
            // Five values in the order of lineHead's columns; the value is quantity times price,
            // as checked during the row pass.
            const QVariantList& row = values[r];
            const double amount = row[amountAt].toDouble();
            const double price = priceAt >= 0 ? row[priceAt].toDouble() : 0.0;
            query.bindValue(at++, depot);
            query.bindValue(at++, row[codeAt]);
            query.bindValue(at++, amount);
            query.bindValue(at++, price);
            query.bindValue(at++, amount * price);
        };
        auto rowFailure = [&](int r, const QSqlQuery& query) {
            // The row number comes from the refusal line format, followed by the database's
            // message for that row.
            return QStringLiteral("%1：").arg(refusalLine(ImportRefusal {sheetRows[r], QString()}))
                + query.lastError().text();
        };
        // Writes rows [first, first + count) of one table; a failed batch is undone
        // to its savepoint and written again row by row, so the message names the row.
        auto writeBatch = [&](bool openingLines, int first, int count) -> QString {
            QSqlQuery& query = openingLines ? lineQ : q;
            const QString& head = openingLines ? lineHead : insertHead;
            const QString& marks = openingLines ? lineMarks : rowMarks;
            auto bind = [&](int& at, int r) { openingLines ? bindLine(query, at, r) : bindRow(query, at, r); };
            // The savepoint lets a failed statement be undone without losing the rows already
            // written in the transaction.
            if (!c.exec(QStringLiteral("SAVEPOINT kelmora_import")))
                return c.errorString();
            bool ok = prepare(query, head, marks, count);
            int at = 0;
            for (int r = first; ok && r < first + count; ++r)
                bind(at, r);
            if (ok && query.exec())
                return c.exec(QStringLiteral("RELEASE SAVEPOINT kelmora_import")) ? QString() : c.errorString();
            // The batch's message is kept before the rollback, which runs statements of its own.
            const QString batchError = query.lastError().text();
            if (!c.exec(QStringLiteral("ROLLBACK TO SAVEPOINT kelmora_import")))
                return batchError;
            // Single-row retries leave the query prepared for one row, so the next batch prepares
            // again.
            for (int r = first; r < first + count; ++r) {
                at = 0;
                if (!prepare(query, head, marks, 1))
                    return rowFailure(r, query);
                bind(at, r);
                if (!query.exec())
                    return rowFailure(r, query);
            }
            // When every row goes through singly, the batch's own message is still returned, so
            // the import stops there.
            return batchError;
        };
        // Few rows per statement on SQLite, where a statement costs no round trip
        // and binding grows with the square of its values.
        const int batch = c.isPostgres() ? 200 : 16;
        const int total = int(values.size());
        // The goods first, then their opening lines: the balance's goods trigger
        // looks up a new good's opening stock, which then does not grow under it.
        for (int pass = 0; pass < passes; ++pass) {
            for (int first = 0; first < total; first += batch) {
                const int count = std::min(batch, total - first);
                // Pass 1 writes the opening lines and occurs only for goods.
                const QString failed = writeBatch(pass == 1, first, count);
                if (!failed.isEmpty())
                    return failed;
                // E.g. goods, 450 rows, pass 1 with first 200 and count 200: (450 + 400) / 900 is
                // 0.944, placed after the checking share of the bar.
                const double written = double(pass * total + first + count) / (passes * total);
                if (!report(checkShare + (1 - checkShare) * written)) {
                    outcome = importCancelled();
                    return QString();
                }
            }
        }
        q.finish();
        lineQ.finish();
        QString logError;
        const QString what = goods ? QStringLiteral("货品资料")
            : targetType == 1      ? QStringLiteral("客户资料")
                                   : QStringLiteral("供应商资料");
        // The log entry is written inside the transaction, so it stands or falls with the imported
        // rows.
        if (!OperationLog::record(ctx, QStringLiteral("import"), QString(),
                QStringLiteral("导入%1%2条").arg(what).arg(total)
                    + (goods ? QStringLiteral("，期初仓库%1").arg(depot) : QString()),
                {}, &logError))
            return logError;
        outcome.result = ServiceResult::Done;
        outcome.imported = total;
        // A dry run reports the count as done and leaves the transaction without a commit.
        if (options.dryRun)
            return QString(); // rolled back by the guard
        // Once the commit has begun a cancel no longer stops it: all rows land.
        if (!TaskControl::mayCommit()) {
            outcome = importCancelled();
            return QString();
        }
        if (!tx.commit())
            return tx.errorString();
        return QString();
    }();
    // A cancel may stop the statement running on the server: that is no failure.
    if (!dbError.isEmpty() && TaskControl::cancelRequested()) {
        outcome = importCancelled();
    } else if (!dbError.isEmpty()) {
        outcome = importOutcome(ServiceResult::Failed, failText() + QLatin1Char('\n') + dbError);
        // A failure reports no imported rows, since nothing was committed.
        outcome.imported = 0;
    }
    return outcome;
}

ImportOutcome ImportService::documentLines(
    const ServiceContext& ctx, const Document& doc, const ImportPreview& preview, QList<DocumentLine>* lines)
{
    lines->clear();
    QList<ImportRefusal> refusals;
    // Kind 11 is the stocktaking document, whose lines also carry a counted quantity.
    const bool stocktaking = doc.kind == 11;
    // The book quantities are those of the counted depot: without one they would all read 0.
    if (stocktaking && doc.depot.trimmed().isEmpty())
        return importOutcome(ServiceResult::Refused, QStringLiteral("请先选择盘点的仓库，再导入Excel数据！"));
    // A cancel may stop the statement running on the server: that is no failure.
    auto failed = [](const QString& why) {
        return TaskControl::cancelRequested()
            ? importCancelled()
            : importOutcome(ServiceResult::Failed, failText() + QLatin1Char('\n') + why);
    };
    const QString table = QStringLiteral("depotD");
    // A bad number adds a refusal with the column's caption; an empty cell gives an empty
    // optional.
    auto number = [&](int r, const char* field, std::optional<double>* out) {
        QVariant v;
        QString why;
        const QString f = QString::fromLatin1(field);
        if (!columnValue(table, f, preview.text(r, f), &v, &why)) {
            const int c = preview.indexOf(f);
            refusals << ImportRefusal {preview.sheetRows.value(r, r + 2),
                (c >= 0 && c < preview.captions.size() ? preview.captions[c] : f) + QStringLiteral("：") + why};
            return false;
        }
        *out = v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
        return true;
    };

    // Which codes exist, asked once for all rows.
    QStringList codes;
    // Distinct trimmed codes, in the order they first appear.
    for (int r = 0; r < preview.rows.size(); ++r) {
        const QString code = preview.text(r, QStringLiteral("F_GoodCode")).trimmed();
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    QSet<QString> known;
    QSqlQuery q(ctx.data().db());
    // A failed query for existing codes ends the import as failed, or as cancelled when a cancel
    // is pending.
    if (!importStoredCodes(q, QStringLiteral("select F_Code from t_goods where F_Code in (:codes)"), codes, {}, &known))
        return failed(q.lastError().text());

    // Each line costs a few lookups: progress and cancel are checked every few rows.
    const int rowCount = int(preview.rows.size());
    QList<DocumentLine> made;
    for (int r = 0; r < rowCount; ++r) {
        // Checked every 20 rows, so a cancel waits for at most 20 rows of lookups.
        if (r % 20 == 0) {
            TaskControl::progress(r, rowCount);
            if (TaskControl::cancelRequested())
                return importCancelled();
        }
        const int sheetRow = preview.sheetRows.value(r, r + 2);
        const QString code = preview.text(r, QStringLiteral("F_GoodCode")).trimmed();
        // Rows with text but no code are refused; fully blank rows are passed over.
        if (code.isEmpty()) {
            if (!importRowBlank(preview.rows[r]))
                refusals << ImportRefusal {sheetRow, QStringLiteral("货品编码不能为空")};
            continue;
        }
        if (!known.contains(code)) {
            refusals << ImportRefusal {sheetRow, QStringLiteral("货品“%1”不存在").arg(code)};
            continue;
        }
        std::optional<double> amount, price, counted;
        // && stops at the first bad number, so each row reports one number problem at most.
        const bool numbersOk
            = number(r, "F_Amount", &amount) && number(r, "F_Price", &price) && number(r, "F_SJamount", &counted);
        if (!numbersOk)
            continue;
        // As if the code were typed: descriptive fields, default price and, for
        // stocktaking, the book quantity of the document's depot.
        DocumentLine line;
        QString err;
        // A lookup failure while filling a line ends the whole import, not just this row.
        if (!LineEditing::fillByCode(ctx, doc, line, code, &err))
            return failed(err);
        // Remarks and user fields from the sheet replace the filled values only when the cell has
        // text.
        const QString mem = preview.text(r, QStringLiteral("F_Mem"));
        if (!mem.isEmpty())
            line.mem = mem;
        for (int i = 0; i < 5; ++i) {
            const QString zf = preview.text(r, QStringLiteral("F_ZF%1").arg(i + 1));
            if (!zf.isEmpty())
                line.zf[i] = zf;
        }
        if (price)
            line.price = *price;
        bool ok = true;
        // With a counted quantity given, the count drives the line; otherwise the quantity does,
        // and for stocktaking the count becomes book plus quantity: book 12 and quantity 3 give
        // 15.
        if (stocktaking && counted) {
            line.sjAmount = *counted;
            ok = LineEditing::countChanged(ctx, doc, line, &err);
        } else {
            line.amount = amount.value_or(0.0);
            if (stocktaking)
                line.sjAmount = line.curAmount.value_or(0.0) + line.amount;
            ok = LineEditing::amountChanged(ctx, doc, line, &err);
        }
        if (!ok)
            return failed(err);
        // The line as the document would store it: what quantity and price make must fit as well.
        if (const QString why = LineEditing::valueRefusal(line); !why.isEmpty()) {
            refusals << ImportRefusal {sheetRow, why};
            continue;
        }
        made << line;
    }
    TaskControl::progress(rowCount, rowCount);
    // Any refusal returns no lines at all, so a document never receives part of a sheet.
    if (!refusals.isEmpty())
        return importRefused(refusals);
    if (made.isEmpty())
        return importOutcome(ServiceResult::Refused, nothingText());
    *lines = made;
    ImportOutcome o;
    o.result = ServiceResult::Done;
    o.imported = int(made.size());
    return o;
}
