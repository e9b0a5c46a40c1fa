#pragma once

#include "data/datagrid.h"
#include "reports/reportresult.h"

#include <QList>
#include <QString>
#include <QStringList>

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
    };
    Kind kind;
    QString label;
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
    bool radioIsGrouping = false; // the chosen item's caption is memoCaption
    bool depotOnFocus = false; // cbbDepot refilled whenever it takes the focus (else once, at show)
    bool footer = true; // the footer row of sums
    DataGrid::SortPairing pairing = DataGrid::UpIsDescending;
    int partnerKind = 1; // cbeClient's picker: 0 suppliers, 1 clients
    bool opensDocuments = false; // a double click on a document row opens the document
    QList<ReportColumn> (*columns)(const Session& session) = nullptr; // the designed grid columns
};

namespace ReportWindows {
const QList<ReportWindowDef>& all();
// nullptr for an action without a report window.
const ReportWindowDef* find(int action);
// Registers every report window that has a builder for its action.
void registerAll();
} // namespace ReportWindows
