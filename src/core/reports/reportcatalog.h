#pragma once

#include "reportfilter.h"
#include "reportresult.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class Connection;
struct Session;
struct SysOptions;

// One box of a report window's filter panel, with the label in front of it.
struct ReportBox
{
    enum Kind {
        Period, // dtpFromDate "自" ... "至" dtpToDate
        Depot, // cbbDepot
        Employee, // cbbempName
        Client, // cbeClient with the partner picker
        GoodCode, // cbeGoodCode with the goods picker
        GoodName, // edtGoodName
        Category, // cbeType with the category picker
        Spec, // edtSpec
        OldCode, // edtOldcode
        OutDepot, // the other depot (sending depot, components depot): a depot list
        Department, // a department list, read as the client
        GoodCode1, // the assembled good's code, with the goods picker
        GoodName1,
        Category1, // with the category picker
        KindItem, // cbbtype: the kind items of a document query (filter.kind)
        Counterpart, // the partner box or department list the kind item shows, behind a label that follows it
    };
    ReportBox(Kind k, QString boxLabel = QString(), QString name = QString(), int onPage = -1)
        : kind(k)
        , label(std::move(boxLabel))
        , objectName(std::move(name))
        , page(onPage)
    { }
    Kind kind;
    QString label;
    QString objectName; // empty: the kind's usual name
    int page = -1; // the page of a paged panel; -1: the panel itself
};

// Everything about one report window, in one row: the main window's action that
// opens it, the window's frame parameters, its filter panel, how it prints and
// exports, and its builder. The action list, the menus and navigation, the
// windows and the command line's report keys are all read from these rows.
struct ReportEntry
{
    // Who the window belongs to: the family decides the frame's look beyond the row.
    enum class Family {
        Statistics, // 601 to 616, over their StatisticsWindow row
        Analysis, // 701 to 711
        DocumentQuery, // 306, 405, 505, over their DocumentQueries row: striped rows,
                       // "输出", 设置 only with the set-up right, kinds named by the window
    };
    enum class Display {
        Grid,
        GridAndChart, // the sales chart beside the grid
        Boxes, // no grid: a panel of number boxes, one per result column (its own window class)
    };
    // What sets a window apart from the rest of its family.
    enum Trait {
        GroupingChoice = 0x1, // RadioGroup1 chooses the grouping: a click closes the result and retitles
        AllDepots = 0x2, // the depot lists ignore the operator's depot restriction
        AllEmployees = 0x4, // the employee list holds the employees that left too
        EmployeesOnFocus = 0x8, // the employee list is read again whenever it takes the focus
        SupplierPicker = 0x10, // cbeClient picks suppliers (else clients)
        NoFooter = 0x20, // no footer row of sums
        UpIsAscending = 0x40, // the title markers pair the other way round
        OpensDocuments = 0x80, // a double click on a document row opens the document
        LayoutSavedOnly = 0x100, // the grid layout is saved under the key but not applied at show
        ExportAfterGrouping = 0x200, // the export name begins with the chosen grouping's caption
        // Format two titled by the chosen grouping, its columns keeping their screen
        // proportions instead of growing with their text.
        FormatTwoByGrouping = 0x400,
        // Format one sets the template's text objects Memo34, memoDate and (with
        // printCaptions) MemCaption instead of answering variables.
        PrintSetsTexts = 0x800,
    };
    Q_DECLARE_FLAGS(Traits, Trait)

    // False with *error on a database error.
    using Builder = bool (*)(Connection& connection, const Session& session, const SysOptions& options,
        const ReportFilter& filter, ReportResult& out, QString* error);
    // The window's own result filter, applied on the client while its tick box
    // is cleared: false hides the row. nullptr when the box changes the build.
    using RowShown = bool (*)(const ReportResult& result, int row);
    // The designed grid columns for the panel's choices.
    using Columns = QList<ReportColumn> (*)(const Session& session, const ReportFilter& filter);

    // The action.
    int action = 0;
    QString category {}; // the main menu and navigation group it sits in
    QString actionCaption {}; // its text in the menu, the navigation bar and the role editor
    int menuPlace = 0; // its place in the menu; 0: no menu, navigation or tool-bar entry
    QString icon {}; // the icon's theme name
    // The window.
    Family family = Family::Analysis;
    Display display = Display::Grid;
    QString caption {}; // window caption
    QString className {}; // window class, the window's objectName
    QString key {}; // grid key, and the command line's report name
    QString exportName {}; // default file name of an export; empty: no export
    QString templateName {}; // print and design template
    bool priceSuffix = false; // "1" is appended to the template without the price right
    bool formatTwo = false; // the print button drops down 打印格式一 / 打印格式二
    bool formatTwoHeader = false; // format two prints the date-range text in the page header
    Traits traits {};
    // The filter panel: boxes in panel order, then the tick box and the radio items.
    QList<ReportBox> boxes {};
    QString checkCaption {}; // CheckBox1; empty: none
    QStringList radioItems {}; // RadioGroup1 (filter.group); empty: none
    QStringList radio2Items {}; // RadioGroup2 (filter.kind); empty: none
    QStringList pages {}; // the pages of a paged panel (filter.page); a page change closes the result
    QStringList printCaptions {}; // MemCaption per page (PrintSetsTexts)
    // The build.
    Columns columns = nullptr;
    Builder build = nullptr;
    RowShown rowShown = nullptr;

    bool has(Trait t) const { return traits.testFlag(t); }
};
Q_DECLARE_OPERATORS_FOR_FLAGS(ReportEntry::Traits)

namespace ReportCatalog {
// Every report window, in action order.
const QList<ReportEntry>& all();
// nullptr for an action without a report window.
const ReportEntry* find(int action);
// The report actions of a menu, in menu order (their menuPlace).
QList<int> menuActions(const QString& category);
// The report actions of a navigation group: those with a menu place, in action order.
QList<int> navigationActions(const QString& category);
} // namespace ReportCatalog
