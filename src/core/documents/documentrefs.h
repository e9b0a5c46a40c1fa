#pragma once

#include "app/servicecontext.h"

#include <QString>

struct Document;

// Whether the names a document refers to exist the way the entry window would
// offer them: its depot list, its supplier or client picker (partners in use),
// its department list, its employee list (employees in use). For callers that
// take names as text (the command line), where nothing stops a typo.
class DocumentRefs
{
public:
    // Where a header field is chosen from.
    enum class List {
        Depots,
        Suppliers, // in use
        Clients, // in use
        Departments,
        Employees, // in use
        Nothing, // the kind's window has no such field
    };
    enum class Field { Depot, Client, Handler };
    struct Unknown
    {
        Field field = Field::Depot;
        List list = List::Depots;
        QString name;
    };

    // The list the kind's counterpart field (F_Client) is chosen from: the
    // sending depot of a transfer, the components depot of an assembly.
    static List counterpartList(int kind);

    // Depot, counterpart and handler of the header, each one that is not blank
    // (a blank one is the header check's to refuse). Whether the operator may
    // use a depot is the document store's to decide, not this. Refused: *unknown
    // names the first that is not offered. Failed: *error holds the database's
    // message.
    static ServiceResult checkHeader(
        const ServiceContext& ctx, const Document& doc, Unknown* unknown, QString* error = nullptr);

    // Whether the name is on the list. Failed: *error holds the database's message.
    static ServiceResult offered(
        const ServiceContext& ctx, List list, const QString& name, bool* found, QString* error = nullptr);

    // Whether a good with this code exists (enabled or not).
    static ServiceResult goodsExists(
        const ServiceContext& ctx, const QString& code, bool* found, QString* error = nullptr);
    // "货品不存在"
    static QString unknownGoodsText() { return QStringLiteral("货品不存在"); }
};
