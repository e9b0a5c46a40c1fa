#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What tells the sixteen statistics windows of the document families apart: the
// pattern their build follows and the values it is driven by. One row per
// window; the builders (StatisticsReports) and the windows read the same row.
struct StatisticsWindow
{
    enum class Pattern {
        Paired, // a kind and its counter kind side by side, and the net
        Single, // one grouped select of one kind
        Detail, // the document lines of the family
        Assembly, // the assembly and dismantling pair
    };
    // The ReportFilter field a box reads.
    enum class Field {
        Client,
        Depot,
        OutDepot,
        OldCode,
        Employee,
        GoodCode,
        GoodName,
        Category,
        GoodCode1,
        GoodName1,
        Category1
    };
    enum class Form {
        Exact, // the whole text
        Prefix, // the text and anything after it
        Contains, // the text anywhere
        Category, // the category and everything below it
    };
    // The line an assembly box tests: the assembled or dismantled good, or a component.
    enum class Side { Any, Product, Component };
    // How a detail signs quantities and amounts.
    enum class Sign {
        AsStored,
        ByDirection, // times the stock direction
        AgainstDirection, // times minus the stock direction
    };

    struct Box
    {
        Field field;
        QString column; // what the condition tests, with its alias
        Form form;
        QString objectName;
        QString label;
        Side side = Side::Any;
    };
    struct Choice
    {
        QString caption;
        QString expression; // the grouping column; empty for the assembly windows' kind choice
        int kind = 0; // the kind choice: 0 for every kind
    };

    int action;
    QString key; // grid key
    Pattern pattern;
    QList<int> kinds; // the paired summaries: main kind first
    QList<Choice> choices; // RadioGroup1, the first is the default
    QList<Box> boxes; // after the dates, in the window's order
    QString dateColumn;
    QString dateLabel;
    // The operator's depot restriction applies to the header depot.
    bool restricted;
    // Paired: the six measure titles; single: the price title.
    QStringList measureTitles;
    // Detail: sign of quantities and amounts, title of F_client (empty: no such
    // column), of the date and of the depot; extra columns.
    Sign sign = Sign::AsStored;
    QString clientTitle;
    QString makeDateTitle;
    QString depotTitle;
    bool kindColumn = false; // m_flag
    bool kindLabels = false; // m_flag shown as the kind's business label
    bool lineCost = false; // F_cbprice
    bool countColumns = false; // F_curAmount, F_sjAmount
    // Assembly: the detail window over chaixiezuzhuang, else the summary with its pages.
    bool assemblyDetail = false;
    QStringList pages;

    static const QList<StatisticsWindow>& all();
    // nullptr for an action that is not a statistics window.
    static const StatisticsWindow* find(int action);

    // The choice in effect for an item number: the default for one out of range.
    const Choice* choice(int item) const;
};
