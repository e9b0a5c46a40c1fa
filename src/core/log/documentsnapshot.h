#pragma once

#include "documents/document.h"

#include <QJsonObject>
#include <QString>

// A document's full state as text: the shape "kelmora-cli show" prints, with
// every stored field of the header and the lines, so the log can keep a
// version of a document and bring a deleted one back exactly as it was.
namespace DocumentSnapshot {
// prices: false leaves unit prices, amounts and costs out (what an operator
// without the price right is shown).
QJsonObject toJson(const Document& doc, bool prices = true);
QJsonObject lineJson(const DocumentLine& line, bool prices = true);
QString toText(const Document& doc);
// Reads what toText wrote. False with error for text that is not such a
// document (a damaged entry), and then doc is left as it was.
[[nodiscard]] bool fromText(const QString& text, Document& doc, QString* error = nullptr);
} // namespace DocumentSnapshot
