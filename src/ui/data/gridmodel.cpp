/*
 * A table model over rows held as QVariantLists indexed by field, with each grid column mapped to
 * a field through the cached m_columnField. Rows come from a QueryCursor, read in batches through
 * fetchMore and fetchRows, or from setRows. When the cursor runs dry, finishQuery keeps any error
 * and drops the cursor, and fetchedAll is emitted. bindColumns must run whenever m_columns or
 * m_fields change. Edits pass through setData, which converts typed text by field type and refuses
 * bad input, then setValue, which notifies every column bound to the field. Sorting and inserting
 * first read all remaining rows.
 */
#include "gridmodel.h"

#include "app/appcontext.h"
#include "data/dates.h"
#include "data/gridformat.h"
#include "data/numbertext.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <optional>
#include <vector>

namespace {
// Rows read when a query opens and on each fetchMore from the view.
constexpr int gmFetchBatch = 256;

// Three-way comparison used by the numeric sort path: two nulls are equal and a null sorts before
// any value, two numbers compare by value, two QDateTimes by time, anything else by plain string
// order. For example 9 against 10 gives -1 here, where the strings "9" and "10" would give 1.
int gmCompare(const QVariant& a, const QVariant& b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    double da = 0, db = 0;
    if (GridFormat::isNumber(a, false, &da) && GridFormat::isNumber(b, false, &db))
        return da < db ? -1 : (da > db ? 1 : 0);
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
    return a.toString().compare(b.toString());
}
} // namespace

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

GridModel::~GridModel() = default;

void GridModel::setColumns(const QList<GridColumnDef>& columns)
{
    // A reset, because the column count itself changes.
    beginResetModel();
    m_columns = columns;
    bindColumns();
    endResetModel();
}

// Each column's field is looked up case-insensitively in the current fields, giving one entry per
// column; a column whose field is absent gets -1, reads as null and is never editable.
void GridModel::bindColumns()
{
    m_columnField.clear();
    for (const GridColumnDef& c : m_columns)
        m_columnField << fieldIndex(c.fieldName);
}

// The first column whose field matches without regard to case wins; -1 when none does.
int GridModel::columnOf(const QString& fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void GridModel::updateColumn(int column, const GridColumnDef& def)
{
    // An out-of-range column is ignored.
    if (column < 0 || column >= m_columns.size())
        return;
    // The field index is looked up again only when the name differs, compared with case.
    const bool fieldChanged = m_columns.at(column).fieldName != def.fieldName;
    m_columns[column] = def;
    if (fieldChanged)
        m_columnField[column] = fieldIndex(def.fieldName);
    // Header and every cell of the column are announced as changed, so a new caption, format or
    // alignment is redrawn.
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, column), index(int(m_rows.size()) - 1, column));
}

// An explicit alignment wins. Otherwise the first non-null value among the first 16 rows decides:
// a number goes right, anything else left. With no rows or only nulls, a column with a display
// format goes right and one without goes left.
Qt::Alignment GridModel::alignment(int column) const
{
    const int a = m_columns.at(column).alignment;
    if (a == GridColumnDef::AlignLeft)
        return Qt::AlignLeft | Qt::AlignVCenter;
    if (a == GridColumnDef::AlignCenter)
        return Qt::AlignCenter;
    if (a == GridColumnDef::AlignRight)
        return Qt::AlignRight | Qt::AlignVCenter;
    // Default: numbers to the right, like every spreadsheet.
    const int f = m_columnField.value(column, -1);
    if (f >= 0) {
        // The sample is capped because data() calls this for every displayed cell.
        for (int r = 0; r < qMin<qsizetype>(m_rows.size(), 16); ++r) {
            const QVariant& v = m_rows.at(r).at(f);
            if (!v.isNull())
                return GridFormat::isNumber(v) ? (Qt::AlignRight | Qt::AlignVCenter)
                                               : (Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return m_columns.at(column).displayFormat.isEmpty() ? (Qt::AlignLeft | Qt::AlignVCenter)
                                                        : (Qt::AlignRight | Qt::AlignVCenter);
}

bool GridModel::openQuery(const QString& sql, const SqlParams& params)
{
    QString error;
    // A null cursor means the open failed, with error filled in.
    std::unique_ptr<QueryCursor> cursor = QueryCursor::open(AppContext::current(), sql, params, &error);
    return openCursor(std::move(cursor), error);
}

bool GridModel::openCursor(std::unique_ptr<QueryCursor> cursor, const QString& error)
{
    // Everything is reset first, so a failed open leaves an empty, closed model that carries only
    // its error.
    beginResetModel();
    m_cursor.reset();
    m_rows.clear();
    m_fields.clear();
    m_open = false;
    m_error.clear();
    if (!cursor) {
        m_error = error.isEmpty() ? QueryCursor::openFailText() : error;
        bindColumns();
        endResetModel();
        return false;
    }
    m_fields = cursor->fields();
    m_cursor = std::move(cursor);
    m_open = true;
    bindColumns();
    // The first screenful right away; the view asks for more as it scrolls.
    const int want = gmFetchBatch;
    QVariantList row;
    // Reading stops at the batch size, or earlier when the cursor ends and finishQuery drops it.
    while (m_rows.size() < want && m_cursor) {
        if (!m_cursor->next(row)) {
            finishQuery();
            break;
        }
        m_rows << row;
    }
    endResetModel();
    // A query with fewer rows than one batch is already complete, so fetchedAll follows the reset
    // at once.
    if (!m_cursor)
        emit fetchedAll();
    // Reflects an error only when the query ended within the first batch; a later one shows only
    // in errorString.
    return m_error.isEmpty();
}

// Keeps the cursor's error text, then finishes it. Clearing m_cursor is what marks the model as
// fully fetched for allFetched and canFetchMore.
void GridModel::finishQuery()
{
    if (!m_cursor)
        return;
    if (!m_cursor->errorString().isEmpty())
        m_error = m_cursor->errorString();
    m_cursor->finish();
    m_cursor.reset();
}

void GridModel::setRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    beginResetModel();
    // In-memory rows are complete, so no cursor is kept and fetchedAll is emitted at the end.
    m_cursor.reset();
    m_fields = fields;
    m_rows = rows;
    // Short rows are padded with nulls up to the field count, so value(row, f) never indexes past
    // a row.
    for (QVariantList& r : m_rows) {
        while (r.size() < m_fields.size())
            r << QVariant();
    }
    m_open = true;
    m_error.clear();
    bindColumns();
    endResetModel();
    emit fetchedAll();
}

// Columns are kept; with no fields left, every column binds to -1.
void GridModel::clear()
{
    beginResetModel();
    m_cursor.reset();
    m_rows.clear();
    m_fields.clear();
    m_open = false;
    bindColumns();
    endResetModel();
}

int GridModel::fieldIndex(const QString& fieldName) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Returns 0 with no cursor or a non-positive n. All new rows go in with one insert notice; for
// example, with 1000 rows held and 256 read, rows 1000 to 1255 are announced.
int GridModel::fetchRows(int n)
{
    if (!m_cursor || n <= 0)
        return 0;
    QList<QVariantList> more;
    more.reserve(n);
    const int nf = int(m_fields.size());
    QVariantList row;
    while (more.size() < n) {
        if (!m_cursor->next(row)) {
            finishQuery();
            break;
        }
        while (row.size() < nf)
            row << QVariant();
        more << row;
    }
    if (!more.isEmpty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(more.size()) - 1);
        m_rows += more;
        endInsertRows();
    }
    if (!m_cursor)
        emit fetchedAll();
    return int(more.size());
}

void GridModel::fetchAll()
{
    // Each call either reads rows or, at the end of the query, drops the cursor, so the loop ends.
    while (m_cursor)
        fetchRows(8192);
}

int GridModel::appendRow(const QVariantList& values)
{
    const int r = int(m_rows.size());
    insertRowAt(r, values);
    return r;
}

void GridModel::insertRowAt(int row, const QVariantList& values)
{
    // The rest of the query is read first so the position counts against the complete row set, and
    // no query rows arrive afterwards behind an inserted row.
    fetchAll();
    // The position is clamped: -5 inserts at 0, and anything past the end appends.
    row = qBound(0, row, int(m_rows.size()));
    QVariantList v = values;
    while (v.size() < m_fields.size())
        v << QVariant();
    beginInsertRows({}, row, row);
    m_rows.insert(row, v);
    endInsertRows();
}

bool GridModel::removeRowAt(int row)
{
    // An out-of-range row changes nothing and gives false.
    if (row < 0 || row >= m_rows.size())
        return false;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    return true;
}

QVariant GridModel::value(int row, const QString& fieldName) const
{
    return value(row, fieldIndex(fieldName));
}

QVariant GridModel::value(int row, int f) const
{
    // An unknown field (-1) or a bad row gives a null QVariant.
    if (row < 0 || row >= m_rows.size() || f < 0 || f >= m_fields.size())
        return {};
    return m_rows.at(row).at(f);
}

bool GridModel::setValue(int row, const QString& fieldName, const QVariant& v)
{
    const int f = fieldIndex(fieldName);
    if (row < 0 || row >= m_rows.size() || f < 0)
        return false;
    m_rows[row][f] = v;
    // Every column bound to the field is announced, since several columns can show one field;
    // cellEdited is left to setData.
    for (int c = 0; c < m_columnField.size(); ++c) {
        if (m_columnField.at(c) == f)
            emit dataChanged(index(row, c), index(row, c));
    }
    return true;
}

QVariant GridModel::cell(int row, int column) const
{
    // A column out of range or unbound maps to -1 and so reads as null.
    return value(row, m_columnField.value(column, -1));
}

void GridModel::sortByField(const QString& fieldName, Qt::SortOrder order)
{
    const int f = fieldIndex(fieldName);
    // An unknown field leaves the order untouched.
    if (f < 0)
        return;
    fetchAll();
    const qsizetype n = m_rows.size();
    bool allNumbers = true;
    // Nulls do not decide the path; one non-numeric value sends the whole sort to text keys.
    for (const QVariantList& r : m_rows) {
        const QVariant& v = r.at(f);
        if (!v.isNull() && !GridFormat::isNumber(v)) {
            allNumbers = false;
            break;
        }
    }
    // Text sorts the way people read it (Chinese by pinyin), through sort keys made
    // once per row so 100,000 rows stay quick.
    std::vector<std::optional<QCollatorSortKey>> keys;
    if (!allNumbers) {
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        keys.reserve(size_t(n));
        for (const QVariantList& r : m_rows) {
            const QVariant& v = r.at(f);
            if (v.isNull())
                keys.emplace_back(std::nullopt);
            else
                keys.emplace_back(collator.sortKey(GridFormat::displayText(v, QString())));
        }
    }
    auto compare = [&](qsizetype a, qsizetype b) -> int {
        if (allNumbers)
            return gmCompare(m_rows.at(a).at(f), m_rows.at(b).at(f));
        const auto& ka = keys[size_t(a)];
        const auto& kb = keys[size_t(b)];
        // A null key sorts before any value ascending, and after every value descending through
        // the reversed test below.
        if (!ka || !kb)
            return bool(ka) == bool(kb) ? 0 : (ka ? 1 : -1);
        return ka->compare(*kb);
    };
    // Row indexes are sorted and the rows moved once afterwards; the stable sort keeps equal rows
    // in their previous order.
    std::vector<qsizetype> idx(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        idx[size_t(i)] = i;
    std::stable_sort(idx.begin(), idx.end(), [&](qsizetype a, qsizetype b) {
        const int c = compare(a, b);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // The layout change is announced only around the actual move of the rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<QVariantList> sorted;
    sorted.reserve(n);
    for (qsizetype i : idx)
        sorted.append(std::move(m_rows[i]));
    m_rows = std::move(sorted);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Covers only the rows held now; no further rows are read. Values that are not numbers are
// skipped, and an unknown field gives 0.
double GridModel::sum(const QString& fieldName) const
{
    const int f = fieldIndex(fieldName);
    if (f < 0)
        return 0;
    double s = 0;
    for (const QVariantList& r : m_rows) {
        double d = 0;
        if (GridFormat::isNumber(r.at(f), true, &d))
            s += d;
    }
    return s;
}

void GridModel::setRowColorHook(RowColorHook hook)
{
    m_rowColor = std::move(hook);
    // The whole table is announced, so every row is recoloured under the new hook.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return GridFormat::displayText(cell(index.row(), index.column()), m_columns.at(index.column()).displayFormat);
    case Qt::EditRole:
        return editText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(index.column()));
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
        // The hook is called for each cell and role; an invalid colour falls back to the view's
        // default.
        if (m_rowColor) {
            QColor text, background;
            m_rowColor(index.row(), text, background);
            const QColor& c = role == Qt::ForegroundRole ? text : background;
            if (c.isValid())
                return c;
        }
        return {};
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only editable cells accept EditRole, so read-only and unbound columns refuse here.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    const int column = index.column();
    const int f = m_columnField.value(column, -1);
    if (f < 0)
        return false;
    const FieldType type = fieldType(row, column);
    QVariant stored = value;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // An editor closed on the text it was given: the operator changed nothing.
        if (text == editText(row, column))
            return true;
        if (type == FieldType::Number) {
            double d = 0;
            switch (NumberText::parse(text, &d)) {
            case NumberText::Parse::Number:
                stored = d;
                break;
            case NumberText::Parse::Empty:
                // Cleared text empties a number cell to null.
                stored = QVariant();
                break;
            case NumberText::Parse::Invalid:
                emit editRefused(row, column, text, type);
                return false;
            }
        } else if (type == FieldType::Date) {
            if (text.trimmed().isEmpty()) {
                stored = QVariant();
            } else {
                const QDate d = Dates::parseDate(text.trimmed());
                if (!d.isValid()) {
                    emit editRefused(row, column, text, type);
                    return false;
                }
                stored = d;
            }
        }
    } else if (type == FieldType::Number && !value.isNull()) {
        double d = 0;
        if (!GridFormat::isNumber(value, false, &d)) {
            emit editRefused(row, column, value.toString(), type);
            return false;
        }
        stored = d;
    }
    // cellEdited is emitted only after the value has actually been stored.
    if (!setValue(row, m_fields.at(f), stored))
        return false;
    emit cellEdited(row, column);
    return true;
}

void GridModel::setFieldType(const QString& fieldName, FieldType type)
{
    // Keyed by the lower-case name; Auto removes the entry, so the type is inferred from cell
    // values again.
    if (type == FieldType::Auto)
        m_fieldTypes.remove(fieldName.toLower());
    else
        m_fieldTypes.insert(fieldName.toLower(), type);
}

// A declared type wins. Otherwise the type comes from the current value of this cell, so a null
// cell in an undeclared column reads as Text.
GridModel::FieldType GridModel::fieldType(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return FieldType::Text;
    const FieldType declared = m_fieldTypes.value(m_columns.at(column).fieldName.toLower(), FieldType::Auto);
    if (declared != FieldType::Auto)
        return declared;
    const QVariant v = cell(row, column);
    if (GridFormat::isNumber(v))
        return FieldType::Number;
    if (v.typeId() == QMetaType::QDate)
        return FieldType::Date;
    return FieldType::Text;
}

QString GridModel::editText(int row, int column) const
{
    const QVariant v = cell(row, column);
    if (v.isNull())
        return QString();
    switch (fieldType(row, column)) {
    case FieldType::Number: {
        double d = 0;
        // The stored value in full: a display format shows fewer places, the editor must not.
        if (GridFormat::isNumber(v, true, &d))
            return NumberText::exact(d);
        return v.toString();
    }
    case FieldType::Date: {
        const QDate d = Dates::toDate(v);
        // A blank date gives an empty editor, the same as a null.
        if (!d.isValid() || Dates::isBlank(d))
            return QString();
        return Dates::formatDate(d);
    }
    case FieldType::Text:
    case FieldType::Auto:
        break;
    }
    return v.toString();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Editable only when the model allows edits, the column is not read-only and it is bound to an
    // existing field.
    if (m_editable && !m_columns.at(index.column()).readOnly && m_columnField.value(index.column(), -1) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).caption;
    if (role == UpperTitleRole)
        return m_columns.at(section).upperTitle;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

bool GridModel::canFetchMore(const QModelIndex& parent) const
{
    // Only while a cursor remains, that is, until the query has been read to its end.
    return !parent.isValid() && m_cursor != nullptr;
}

void GridModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        fetchRows(gmFetchBatch);
}
