#pragma once

#include "data/datagrid.h"
#include "reports/reportfilter.h"
#include "reports/reportresult.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct Session;

// One box of a report window's filter panel, with the label in front of it.
struct ReportBoxDef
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
    Kind kind;
    QString label;
    QString objectName; // empty: the kind's usual name
    int page = -1; // the page of a paged panel; -1: the panel itself
};

// What a report window adds to the frame: its filter boxes in panel order, the
// tick box and radio items, its columns and how its grid behaves. The frame
// parameters (caption, class, grid key, templates, builder) are the window's
// row of the ReportRegistry.
struct ReportWindowDef
{
    int action = 0;
    QList<ReportBoxDef> boxes;
    QString checkCaption; // CheckBox1; empty: none
    QStringList radioItems; // RadioGroup1; empty: none
    // A grouping choice: its caption is memoCaption, and a click closes the
    // result and retitles the columns.
    bool radioIsGrouping = false;
    QStringList radio2Items; // RadioGroup2 (filter.kind); empty: none
    QStringList pages; // the pages of a paged panel (filter.page); a page change closes the result
    // Format one sets the template's text objects Memo34 (company), memoDate and,
    // when given, MemCaption (per page) directly instead of answering variables.
    bool printSetsTexts = false;
    QStringList printCaptions;
    bool exportPrefixedWithGrouping = false; // the export name begins with the chosen grouping
    // Print format two: the title begins with the chosen grouping, and the columns
    // keep their screen proportions on one line each instead of growing with their text.
    bool formatTwoTitledByGrouping = false;
    bool formatTwoByColumnWidths = false;
    bool hasExport = true;
    bool loadLayout = true; // the saved grid layout is applied at show
    bool allDepots = false; // the depot lists ignore the operator's depot restriction
    bool allEmployees = false; // the employee list holds the employees that left too
    bool chart = false; // the sales chart beside the grid
    bool depotOnFocus = false; // cbbDepot refilled whenever it takes the focus (else once, at show)
    bool footer = true; // the footer row of sums
    DataGrid::SortPairing pairing = DataGrid::UpIsDescending;
    int partnerKind = 1; // cbeClient's picker: 0 suppliers, 1 clients
    bool opensDocuments = false; // a double click on a document row opens the document
    // A kind list (ReportBoxDef::KindItem): each item with the box it shows. Choosing
    // an item clears the partner and department boxes.
    struct KindChoice
    {
        QString caption;
        enum Box { NoBox, PartnerBox, DepartmentBox } box = NoBox;
        QString label; // the counterpart's label while the item is chosen
        int partnerKind = -1; // the partner picker's kind; -1: the pick button does nothing
    };
    QList<KindChoice> kindChoices;
    QString departmentSql; // fills the department list when a department item is chosen
    bool departmentsAtShow = false; // and once when the window shows
    QColor evenRowColor; // rows 2, 4, ... of the grid; invalid: none
    QString exportCaption = QStringLiteral("导出");
    bool designNeedsSetRight = false; // 设置 only for "000" or an operator with the set-up right
    // How a document kind column shows its value; empty: the business labels.
    std::function<QString(int kind)> kindText;
    // The field that holds a row's document kind, and the action whose right a kind
    // needs to open (0: the kind opens nothing); empty: the kind's own entry action.
    QString documentKindField = QStringLiteral("F_type");
    std::function<int(int kind)> openingAction;
    // The designed grid columns for the panel's choices.
    QList<ReportColumn> (*columns)(const Session& session, const ReportFilter& filter) = nullptr;
};

namespace ReportWindows {
const QList<ReportWindowDef>& all();
// nullptr for an action without a report window.
const ReportWindowDef* find(int action);
// Registers every report window that has a builder for its action.
void registerAll();
// Registers the document query windows (306, 405, 505), which share the frame.
void registerDocumentQueries();
} // namespace ReportWindows
