#pragma once

#include "app/servicecontext.h"

#include <QString>

// Brings a deleted document back from the operation log: saved again as a new,
// unaudited document with its old lines, under its old code when that is free.
// The save is an ordinary one: the rights, the depot restriction and the
// negative-stock rule hold as for any other, and it is logged as a restoration.
namespace DocumentRestore {
struct Outcome
{
    QString code; // the code it was saved under
    QString oldCode; // the code it had
    bool codeChanged() const { return code != oldCode; }
};

// Administrator only. Refused, with the reason in message, for an entry that
// is not a deletion, whose stored state cannot be read, or whose goods no
// longer exist (named). Forbidden or Refused when the save itself refuses.
[[nodiscard]] ServiceResult restore(const ServiceContext& ctx, qint64 entryId, Outcome* outcome, QString* message);

QString notDeletionText();
QString missingGoodsText(const QStringList& codes);
QString newCodeText(const QString& oldCode, const QString& code);
} // namespace DocumentRestore
