#pragma once

#include <QString>
#include <QStringList>

// The sample workbooks the import wizard offers beside the program: sample1.xls
// goods, sample2.xls clients, sample3.xls suppliers, sample10.xls document lines.
// Their first rows are the default Excel column names of the import mapping, so
// each imports as it stands. The goods, clients and suppliers use codes the demo
// database does not hold, so a first try on it is not refused; the document
// lines name goods the demo database does hold.
namespace ImportSamples {
QStringList fileNames();
// Writes all four into the folder; false with *error.
bool writeAll(const QString& dir, QString* error);
} // namespace ImportSamples
