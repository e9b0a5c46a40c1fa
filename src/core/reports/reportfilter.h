#pragma once

#include <QDate>
#include <QString>

// What the filter panel of a report window holds, named after its boxes. A box
// that a report does not have is ignored by it; a blank text box adds no
// condition. Text is matched as typed: wildcards and quotes in it match
// themselves.
struct ReportFilter
{
    QDate from; // dtpFromDate; invalid: not ticked
    QDate to; // dtpToDate; invalid: not ticked
    QString depot; // cbbDepot
    QString goodCode; // cbeGoodCode
    QString goodName; // edtGoodName
    QString category; // cbeType: a category path, the category and everything below it
    QString spec; // edtSpec
    QString client; // cbeClient
    QString employee; // cbbempName
    QString oldCode; // edtOldcode
    QString outDepot; // the other depot: the sending depot of a transfer, the components depot of an assembly
    // The assembled or dismantled good's boxes of the assembly windows (cbeGoodCode1,
    // edtGoodName1, cbeType1); goodCode, goodName and category are then the components'.
    QString goodCode1;
    QString goodName1;
    QString category1;
    int kind = 0; // RadioGroup2: the chosen item, from 0 (the sales chart's documents)
    int group = 0; // RadioGroup1: the chosen item, from 0; the kind choice of the assembly windows
    int page = 0; // the chosen page of a paged window, from 0
    bool all = false; // CheckBox1: rows without anything to show are shown too
};
