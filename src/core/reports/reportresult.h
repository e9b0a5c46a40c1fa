#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QSqlQuery;
struct Session;
struct SysOptions;

// One column of a report grid.
struct ReportColumn
{
    enum Kind {
        Text,
        Quantity, // quantity display format
        Price, // price display format
        Amount, // amount display format
        Number, // a number without a format of its own (user-defined number fields)
        Date, // yyyy-MM-dd; dates before 1901-08-14 show empty
        DocumentKind, // a document kind, shown as its business label
    };

    QString field; // the field name of the window's data set
    QString caption;
    QString upperTitle; // the title over a pair of columns; empty for one-level titles
    Kind kind = Text;
    bool value = false; // a price or amount: such columns are absent without the price right
    bool shown = true; // user-defined fields: the shown flag of the options
    QString footerText; // fixed footer text ("合    计")
    bool footerSum = false;

    static ReportColumn make(const QString& field, const QString& caption, Kind kind = Text, bool value = false)
    {
        ReportColumn c;
        c.field = field;
        c.caption = caption;
        c.kind = kind;
        c.value = value;
        return c;
    }
};

// What a report window shows: its columns and its rows, after the window's own
// result filter, in the window's order. Values are what the data set holds
// (numbers as double, dates as QDate, kinds as int, NULL where there is none);
// text() gives what a cell shows.
struct ReportResult
{
    // How a row is drawn, and which cells of it show empty.
    enum Mark {
        Plain,
        NegativeStock, // peach background: stock below zero
        BelowLowerLimit, // red font: stock under the lower limit
        Opening, // opening balance of a good in a detail
        Closing, // closing balance: blue font
        Separator, // the row after each good: blue background, nothing shown
        Issue, // a document line that takes goods out: red font
    };

    QList<ReportColumn> columns;
    QList<QVariantList> rows; // one value per column
    QList<Mark> marks; // one per row

    int columnOf(const QString& field) const; // letter case ignored; -1 when absent
    QVariant value(int row, const QString& field) const;
    // True when the cell shows nothing although the data set may hold a value.
    bool isBlank(int row, int column) const;
    // The cell as the grid shows it, in the display formats of the options.
    QString text(int row, int column, const SysOptions& options) const;
    // The footer of a column: its fixed text, its sum, or nothing.
    QString footer(int column, const SysOptions& options) const;

    // Drops the price and amount columns, for an operator without the price right.
    void removeValueColumns();
    // Drops them unless the session may see prices.
    void applyPriceRight(const Session& session);
    // The end of a build that read q: on a read error nothing half read is kept
    // (false, with the database's message); else the price right is applied.
    bool finish(const QSqlQuery& q, const Session& session, QString* error);

    // The business label of a document kind in a stock detail; empty for kinds without one.
    static QString kindLabel(int kind);
};
