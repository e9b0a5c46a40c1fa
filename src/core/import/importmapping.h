#pragma once

#include "app/servicecontext.h"
#include <QList>
#include <QString>
#include <QStringList>

// Which column of the target table takes which column of the sheet, read from
// cfg_import. The stored mapping is never written back: a change made for one
// import lives in this object only.
class ImportMapping
{
public:
    struct Row
    {
        QString field; // target column as the schema spells it
        QString caption; // F_FieldName
        QString excelColumn; // F_Field: the sheet's title text; empty = not imported
    };

    // The offered rows of the table, in stored order. A row whose S_Field is not
    // a column of the table (or is its identity key) is left out and named in
    // *skipped, so a damaged mapping row never reaches a statement. False when
    // the table cannot be read (the data module's message has been shown).
    static bool load(
        const ServiceContext& ctx, const QString& table, ImportMapping* out, QStringList* skipped = nullptr);

    // The schema's spelling of a column of the table that an import may fill;
    // empty when there is no such column.
    static QString checkedField(const QString& table, const QString& field);

    const QString& table() const { return m_table; }
    QList<Row>& rows() { return m_rows; }
    const QList<Row>& rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int indexOfField(const QString& field) const; // case-insensitive; -1 when absent

    // Sets the sheet column of a target column, found by its name or its caption.
    // False when neither names a mapping row.
    bool setExcelColumn(const QString& fieldOrCaption, const QString& excelColumn);

private:
    QString m_table;
    QList<Row> m_rows;
};
