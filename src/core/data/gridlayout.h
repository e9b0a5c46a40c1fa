#pragma once

#include "app/servicecontext.h"
#include <QList>
#include <QString>
#include <QStringList>

// One column of a grid as cfg_grid stores it.
struct GridColumnDef
{
    enum FooterType { NoFooter = 0, FooterText = 1, FooterSum = 2 };
    enum Alignment { AlignDefault = -1, AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };

    QString fieldName;
    QString caption;
    int width = 80;
    bool visible = true;
    bool readOnly = true;
    QString displayFormat; // of the column and of its footer
    QString footerValue; // text of a fixed-text footer
    int footerType = NoFooter;
    int alignment = AlignDefault;
    qint64 cfgId = 0; // F_ID of the cfg_grid row it came from, 0 for a column built in code
    // The title over a group of columns (e.g. "期初结存" over "数量" and "金额"); empty
    // for a column whose own title takes both title rows.
    QString upperTitle = {};
    // A stored width still equal to the designed one: the operator never changed
    // it, so it may grow to fit like a column built in code.
    bool widthIsDefault = false;
};

// Two-level column titles. Adjacent shown columns with the same upper title share
// one upper cell; a column without one has its title over both title rows.
namespace GridTitles {

// A run of shown columns under one upper cell, by position among the shown columns.
// An empty upper title is one column whose own title spans both rows.
struct Span
{
    int first = 0;
    int count = 1;
    QString upperTitle;
};

// The runs over the upper titles of the shown columns, in display order.
QList<Span> spans(const QStringList& upperTitles);
// True when any column has an upper title, so the titles take two rows.
bool anyUpper(const QStringList& upperTitles);
// The title of a column where only one title row exists (text, CSV, RTF, column
// chooser): the upper title followed directly by the column's own, "期初结存数量".
QString combined(const QString& upperTitle, const QString& title);

// cfg_grid keeps both titles in F_Caption as "upper|title" (a caption without "|"
// is a plain title), so stored layouts need no new column and old ones read as before.
QString storedCaption(const QString& upperTitle, const QString& title);
void splitStoredCaption(const QString& stored, QString* upperTitle, QString* title);

} // namespace GridTitles

// Reading and writing the stored column layouts of the grids (table cfg_grid).
// Grid keys are lower case; rows are never deleted here.
namespace GridLayout {

enum class LoadResult { Loaded, NoRows, Failed };

// Reads the layout of a grid key in column order. Rows with an empty field name
// are skipped. On a database error "操作失败，请检查数据连接... " is shown (kind 3),
// Failed is returned and columns holds what was read before the error.
LoadResult load(const ServiceContext& ctx, const QString& gridKey, QList<GridColumnDef>& columns);

// Writes every column back, one statement per column, with the column's index as
// its order. A column is matched by its cfg_grid row id when it has one, else by
// grid key and field name; a column without a row gets one. A failing
// statement is reported by the execute service and the next column is still
// saved. Returns the number of columns that failed.
int save(const ServiceContext& ctx, const QString& gridKey, const QList<GridColumnDef>& columns);

} // namespace GridLayout
