#pragma once

#include <QSqlRecord>

#include "app/servicecontext.h"
#include "availabilitycheck.h"
#include "data/rowset.h"
#include "document.h"

#include <QString>
#include <QStringList>
#include <optional>

class DataModule;
class Transaction;

// Saves, deletes, audits and un-audits documents and loads them by code. Every
// write of a document happens in one transaction; messages go through ShowMess.
//
// Every write takes the stock lock (Transaction::Serialized) and reads the
// document's state again under it, so saves, deletes and audits of several
// workstations happen one after the other and each sees what the others did.
// With negative stock not allowed, no save, edit or delete may leave a depot
// below zero in a good it lowers: issues are checked line by line before they
// are written, and every change is measured again after its writes, before it
// commits. When negative stock is allowed the questions are asked first,
// outside the lock, so nobody waits on an answer.
//
// The store acts for the session of its context and refuses (Forbidden, with
// the refusal shown, nothing written) what that session may not do: every
// operation needs the role's right to the kind's action and a depot the
// operator may use (the header depot; for assembly and dismantling writes the
// components depot too); saving needs the new or edit right, deleting the
// delete right, auditing the audit right, and only "000" un-audits. An edit is
// judged on the document as stored as well as on what it becomes.
class DocumentStore
{
public:
    enum Result {
        Done,
        Invalid, // a header field is missing (message kind 0 shown), or a value out of range (error shown)
        Refused, // stock shortfall with negative stock off
        Declined, // the operator answered no to a shortfall question
        NotFound,
        Audited, // audited documents cannot be edited or deleted
        Changed, // another workstation changed the audit state since the caller saw it
        Failed, // database error (reported)
        Forbidden, // the session may not do it (refusal shown)
    };

    struct SaveOptions
    {
        QString operName; // F_Maker: the operator who saves
        std::optional<bool> negativeStock; // default: the system option
        std::optional<int> quantityDecimals; // default: the system option
        bool validateHeader = true;
        // The operation log's kind and verb for a new document ("document-new",
        // "新增" when empty): a restored document says so.
        QString logKind;
        QString logVerb;
    };

    explicit DocumentStore(const ServiceContext& context);

    // Whether the session may save the document as it stands: Done, Forbidden
    // (refusal shown), Invalid for an unknown kind, Failed when the rights or
    // the stored document could not be read. save() asks the same first; a
    // caller may ask before it prepares a document.
    Result checkSave(const Document& doc);

    // Saves a new (id 0) or edited document. On success the document holds its
    // final code (a taken code is replaced by a fresh one), F_ID, line ids and
    // header totals, and empty lines are gone. On failure nothing is written.
    Result save(Document& doc, const SaveOptions& options);
    // Deletes an unaudited document (header and lines). Of the options only
    // negativeStock and quantityDecimals count: a delete that leaves a good
    // below zero is refused like a save.
    Result remove(const QString& code);
    Result remove(const QString& code, const SaveOptions& options);
    // seenChecked is the audit state the caller showed: the document changes only
    // while it still has that state (else Changed, with a message, and the caller
    // shows the document again). Without it, the state read under the lock counts.
    Result audit(const QString& code, const QString& operName, std::optional<bool> seenChecked = std::nullopt);
    Result unaudit(const QString& code, const QString& operName, std::optional<bool> seenChecked = std::nullopt);
    // The document with its lines in F_ID order: Done, NotFound, Forbidden
    // (refusal shown) or Failed (errorString() says why).
    Result load(const QString& code, Document& out);
    // The same; nullopt unless Done (errorString() is set only on a database error).
    std::optional<Document> load(const QString& code);

    // An entry window's day: the headers of the kind's documents of the date in
    // the operator's depots, by code. Reading them asks what load asks: the
    // kind's action (Forbidden, refusal shown), Failed with errorString().
    Result dayList(int kind, const QDate& date, QList<QSqlRecord>& out);
    // The day (F_Date) of a document's entry list, under load's check.
    Result listDate(const QString& code, QDate& date);
    // The same for assembly and dismantling: each header with its product line
    // (the line's columns under the names the templates use).
    Result assemblyDayList(int kind, const QDate& date, QList<QSqlRecord>& out);
    // What a document's print form reads: the header row and the lines (by F_ID
    // when orderedLines), under load's check of the kind's action and the
    // header's depot. NotFound: no such document (nothing to print).
    Result printData(const QString& code, bool orderedLines, RowSet& header, RowSet& lines);
    // The same for assembly and dismantling: the header with its product line,
    // and the component lines.
    Result assemblyPrintData(int kind, const QString& code, RowSet& header, RowSet& lines);

    // Header checks of the entry window; shows the kind's message.
    static bool validateHeader(const Document& doc);
    // A header (without lines) from a DepotM row; fields matched in any letter case.
    static Document headerFromRecord(const QSqlRecord& r);
    // Stamps the code on every line and drops the lines without goods.
    static void PrepareLines(Document& doc, const QString& code);
    // Whether every value of the document may be stored (the rule of ValueLimits:
    // header texts, each line with goods and the product line, and the total
    // amount the header keeps): empty, or the refusal naming the line and the field.
    // save() refuses such a document (Invalid, the refusal shown as an error)
    // before it asks or writes anything.
    static QString valueRefusal(const Document& doc);

    QString errorString() const { return m_error; }
    // The last shortfall a save met (Refused or Declined).
    const AvailabilityCheck::Shortfall& shortfall() const { return m_shortfall; }

    static QString saveFailText() { return QStringLiteral("保存失败，请检测数据库连接！"); }
    // The fixed text and, on the line under it, the database's reason.
    static QString saveFailText(const QString& reason);
    static QString auditedText() { return QStringLiteral("此单据已经审核，不能再修改！"); }
    static QString alreadyAuditedText() { return QStringLiteral("此单据已经审核！"); }
    static QString changedText() { return QStringLiteral("此单据已被其他用户修改，请刷新后重试！"); }
    static QString deletedText() { return QStringLiteral("此单据已被其他用户删除，请刷新后重试！"); }

private:
    // Under the lock, before the commit: refuses (and rolls back) a change that
    // leaves a good below zero in a depot it lowered.
    Result stockAfterChange(StockChange& change, Transaction& tx, int decimals);
    bool writeLines(Document& doc, bool editing);
    bool writeHeader(Document& doc, bool editing);
    bool writeProduct(Document& doc, bool editing);
    bool codeTaken(const QString& code, bool* ok);
    bool storedGoods(const QString& code, QStringList& goods);
    Result listRecords(int kind, const QDate& date, const QString& sql, QList<QSqlRecord>& out);
    // The stored document as the log keeps it, read in the open transaction.
    bool storedSnapshot(const QString& code, QString& text);
    // The log's entry of a change, in the open transaction; before is the
    // stored state ahead of the change (empty for a new document).
    bool logChange(const QString& kind, const QString& code, int docKind, const QString& what, const QString& before);
    Result setAudit(const QString& code, const QString& operName, bool audited, std::optional<bool> seen);
    // The kind's action and the depots of a document; bothDepots also the
    // components depot of an assembly or dismantling. Done, or Forbidden with
    // the refusal in *refusal (not shown yet), or Failed (message shown).
    Result permits(int kind, const QString& depot, const QString& client, bool bothDepots, QString* refusal);
    DataModule& d() const;

    ServiceContext m_ctx;
    QString m_error;
    AvailabilityCheck::Shortfall m_shortfall;
};
