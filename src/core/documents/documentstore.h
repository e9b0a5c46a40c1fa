#pragma once

#include <QSqlRecord>

#include "availabilitycheck.h"
#include "document.h"

#include <QString>
#include <QStringList>
#include <optional>

class DataModule;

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
class DocumentStore
{
public:
    enum Result {
        Done,
        Invalid, // a header field is missing (message kind 0 shown)
        Refused, // stock shortfall with negative stock off
        Declined, // the operator answered no to a shortfall question
        NotFound,
        Audited, // audited documents cannot be edited or deleted
        Changed, // another workstation changed the audit state since the caller saw it
        Failed, // database error (reported)
    };

    struct SaveOptions
    {
        QString operName; // F_Maker: the operator who saves
        std::optional<bool> negativeStock; // default: the system option
        std::optional<int> quantityDecimals; // default: the system option
        bool validateHeader = true;
    };

    explicit DocumentStore(DataModule* dataModule = nullptr);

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
    // The document with its lines in F_ID order; nullopt when there is none
    // (or on a database error, then errorString() says so).
    std::optional<Document> load(const QString& code);

    // Header checks of the entry window; shows the kind's message.
    static bool validateHeader(const Document& doc);
    // A header (without lines) from a DepotM row; fields matched in any letter case.
    static Document headerFromRecord(const QSqlRecord& r);
    // Stamps the code on every line and drops the lines without goods.
    static void PrepareLines(Document& doc, const QString& code);

    QString errorString() const { return m_error; }
    // The last shortfall a save met (Refused or Declined).
    const AvailabilityCheck::Shortfall& shortfall() const { return m_shortfall; }

    static QString saveFailText() { return QStringLiteral("保存失败，请检测数据库连接！"); }
    static QString auditedText() { return QStringLiteral("此单据已经审核，不能再修改！"); }
    static QString alreadyAuditedText() { return QStringLiteral("此单据已经审核！"); }
    static QString changedText() { return QStringLiteral("此单据已被其他用户修改，请刷新后重试！"); }
    static QString deletedText() { return QStringLiteral("此单据已被其他用户删除，请刷新后重试！"); }

private:
    bool writeLines(Document& doc, bool editing);
    bool writeHeader(Document& doc, bool editing);
    bool writeProduct(Document& doc, bool editing);
    bool codeTaken(const QString& code, bool* ok);
    bool storedGoods(const QString& code, QStringList& goods);
    Result setAudit(const QString& code, const QString& operName, bool audited, std::optional<bool> seen);
    DataModule& d() const;

    DataModule* m_dm;
    QString m_error;
    AvailabilityCheck::Shortfall m_shortfall;
};
