#pragma once

#include "data/sqlparams.h"
#include "reportfilter.h"
#include "reportresult.h"

#include <QList>
#include <QPair>
#include <QString>

class Connection;
struct Session;
struct SysOptions;

// The three document query windows (receipts 306, issues 405, other documents
// 505): one design, told apart by this table. They list document headers by
// date, kind item, depot, partner or department, handler, source number, audit
// state and goods. The filter's kind is the kind item (0 "==全部=="), its group
// the audit state (0 全部, 1 已审核, 2 未审核) and its client the partner or
// department box, whichever the kind item shows.
namespace DocumentQueries {

// What the kind item shows beside it.
enum class Counterpart {
    None,
    Partner, // cbeClient: matched anywhere in F_Client
    Department, // cbbdept: matched from the start of F_Client
};

struct KindItem
{
    QString caption; // the item of cbbtype
    QList<int> kinds; // the document kinds it keeps; empty: every kind of the window
    Counterpart counterpart = Counterpart::None;
    QString label; // the counterpart's label
    int partnerKind = -1; // the partner picker's kind (0 suppliers, 1 clients); -1: the button does nothing
};

struct Window
{
    int action;
    QString key; // grid key
    QString depotLabel;
    QString baseClause; // the select with the window's kinds
    QList<KindItem> items; // items[0] is "==全部=="
    QList<QPair<int, QString>> kindTexts; // F_Flag as the window shows it
    QList<QPair<int, int>> openings; // document kind -> the action of its entry window
    // Source number, handler and depot are matched trimmed (else as typed, once
    // they are not blank).
    bool trimmed = true;
    bool departmentsDistinct = false; // the department list names each department once
    bool departmentsAtShow = false; // the department list is filled when the window shows
};

const QList<Window>& all();
// nullptr for another action or key (letter case ignored).
const Window* find(int action);
const Window* findKey(const QString& key);

// The kind as the window shows it: its text, or the number for a kind without one.
QString kindText(const Window& window, int kind);
// The action of the entry window a double click opens; 0: the kind opens nothing.
int openingAction(const Window& window, int kind);
// The kind item, or nullptr when the filter's kind is out of range.
const KindItem* kindItem(const Window& window, const ReportFilter& filter);

// Every header column; the nine of the grid are shown, the others wait in the column chooser.
QList<ReportColumn> columns(const Window& window, const Session& session);

// The statement of a query, its values in params. Empty with *error for a kind
// item the window does not have.
QString statement(const Window& window, const Session& session, const ReportFilter& filter, SqlParams& params,
    QString* error = nullptr);

// False with *error on a database error or an unknown kind item.
bool build(int action, Connection& connection, const Session& session, const ReportFilter& filter, ReportResult& out,
    QString* error);

template <int Action>
bool buildWindow(Connection& connection, const Session& session, const SysOptions&, const ReportFilter& filter,
    ReportResult& out, QString* error)
{
    return build(Action, connection, session, filter, out, error);
}

} // namespace DocumentQueries
