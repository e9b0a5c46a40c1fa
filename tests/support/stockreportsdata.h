#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class Connection;

// A small business for the stock report tests, made from a seed: goods in a
// category tree (with a sibling whose path begins like another's, names and
// depots holding quotes and wildcards), stopped goods and one whose stop flag is
// NULL, opening stock (also of a good the master lacks), and documents of every
// kind dated around a period, some of them on its first and last day. A good is
// renamed after some of its lines were written. Odd rows that a database may
// hold are there too: lines without a header, a header without a date, a
// document with a depot name left empty, and assembly and dismantling documents
// with the other stock direction.
//
// Quantities are halves and quarters and amounts whole cents, so sums come out
// the same in any order.
namespace StockReportsData {
struct Business
{
    QStringList depots;
    QStringList goods; // codes
    QString renamedGood; // its lines carry the old name up to the rename
    QDate periodFrom, periodTo; // documents lie on both days
};

bool generate(Connection& c, quint32 seed, Business& out, QString* error);

// More documents over a business made by generate(), for the sales and business
// reports: every kind with employees and source numbers (some missing, some
// empty, some holding a quote), whole amounts and costs (an embedded database
// keeps them as integers), sales on the days that end and begin the ten-day
// periods, a sales document without lines, and in April 2024 alone an issue and
// a return that cancel to a zero amount with a profit left over.
bool generateSales(Connection& c, quint32 seed, const Business& b, QString* error);

// What the statistics windows need beyond generate(), added to a business it made:
// employees and source numbers on the headers (with quotes, wildcards, blanks and
// NULLs among them), book and counted quantities on the stocktaking lines, notes
// on some lines, and more documents of the statistics families, written with
// their usual stock direction, among them goods bought and returned by the same
// partner, goods received twice at different prices, and assemblies and
// dismantlings with several components, on the period's edges too.
bool addStatistics(Connection& c, quint32 seed, const Business& b, QString* error);
} // namespace StockReportsData
