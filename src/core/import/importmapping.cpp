/*
 * Reads the offered import mapping of one table from cfg_import and keeps it in memory, checking
 * each stored target column against the schema before it is kept. checkedField is the single test,
 * used by load here and by the importer before it writes. indexOfField and setExcelColumn let a
 * caller change which sheet column feeds each row, and nothing is written back.
 */
#include "importmapping.h"

#include "data/datamodule.h"
#include "data/schema.h"

#include <QSqlQuery>

QString ImportMapping::checkedField(const QString& table, const QString& field)
{
    const Schema::Table* t = Schema::table(table);
    // An unknown or temporary table allows no column at all.
    if (!t || t->temporary)
        return QString();
    const QString name = field.trimmed();
    for (const Schema::Column& c : t->columns)
        if (c.type != Schema::Type::Identity && c.type != Schema::Type::Blob
            && c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c.name;
    return QString();
}

bool ImportMapping::load(const ServiceContext& ctx, const QString& table, ImportMapping* out, QStringList* skipped)
{
    out->m_table = table;
    out->m_rows.clear();
    if (skipped)
        skipped->clear();
    QSqlQuery q(ctx.data().db());
    if (!ctx.data().OpenQry(q,
            QStringLiteral("select S_Field, F_FieldName, F_Field from cfg_import where (COALESCE(F_tablename,'') = "
                           ":table)and(COALESCE(F_iFlag,0) = 1) order by F_ID"),
            {{QStringLiteral("table"), table}}))
        return false;
    while (q.next()) {
        const QString stored = q.value(0).toString();
        const QString field = checkedField(table, stored);
        // A second row for the same column is skipped as well, so the first stored row wins.
        if (field.isEmpty() || out->indexOfField(field) >= 0) {
            if (skipped)
                *skipped << stored;
            continue;
        }
        out->m_rows << Row {field, q.value(1).toString(), q.value(2).toString().trimmed()};
    }
    return true;
}

int ImportMapping::indexOfField(const QString& field) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool ImportMapping::setExcelColumn(const QString& fieldOrCaption, const QString& excelColumn)
{
    // The name is tried first, ignoring case; then the first row whose caption matches exactly.
    int i = indexOfField(fieldOrCaption.trimmed());
    for (int j = 0; i < 0 && j < m_rows.size(); ++j)
        if (m_rows[j].caption == fieldOrCaption.trimmed())
            i = j;
    if (i < 0)
        return false;
    m_rows[i].excelColumn = excelColumn.trimmed();
    return true;
}
