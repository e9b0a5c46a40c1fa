#pragma once

#include "data/sqlparams.h"

#include "reportfilter.h"

struct Session;

// The statement pieces of the reports over sales issues (kind -2) and sales
// returns (kind 2): issues count positive and returns negative, by the negated
// stock direction of the header.
class SalesLines
{
public:
    // "from DepotD as d join DepotM as m ... where <sales kinds> " with the
    // statistics depot clause of a restricted operator.
    static QString source(const Session& session, SqlParams& params);
    // A line column signed so that issues count positive.
    static QString signedColumn(const QString& column);
    // sum(...) as F_totalPrice, as F_CBprice, as F_LRprice, preceded by the
    // quantity as F_amount when withQuantity.
    static QString sums(bool withQuantity);

    // The filter boxes a window has.
    struct Boxes
    {
        bool client = false;
        bool clientAsTyped = false; // else trimmed
        bool goods = true; // goods code (as typed), name, category
        bool oldCode = false;
        bool employee = false;
    };
    // The conditions of the non-blank boxes: dates, client (contains), goods code
    // (prefix), goods name (contains), category (and below), depot (prefix, as
    // typed), source number (contains), employee (prefix).
    static QString conditions(const ReportFilter& filter, const Boxes& boxes, SqlParams& params);
};
