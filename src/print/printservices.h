#pragma once

#include "reportdataset.h"
#include "reportengine.h"
#include "reporttemplate.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The print and design services the windows call: templates are files
// (name + ".fr3"), loaded anew for every call. A template the user saved lives
// in the user's template folder, which builds and installs never touch; the
// shipped ones stay in Qr/ beside the program. Reading looks in the user's
// folder first; the designer always saves there.
struct ServiceContext;

namespace PrintServices {
// The shipped templates: Qr/ beside the program; KELMORA_QR_DIR or
// setTemplateFolder() override it.
QString templateFolder();
void setTemplateFolder(const QString& folder); // empty: back to the default
// The user's templates: KELMORA_USER_QR_DIR, else Kelmora/Qr in the user's data
// folder (~/.local/share on Linux, %LOCALAPPDATA% on Windows);
// setUserTemplateFolder() overrides both.
QString userTemplateFolder();
void setUserTemplateFolder(const QString& folder); // empty: back to the default
// The folders searched for a template, in order: the user's, then the shipped.
QStringList templateSearchPath();
// The file a template name is read from: the first folder of the search path
// that holds it; the shipped folder's file name when none does. A name that
// already ends in .fr3 or .frf keeps it.
QString templateFileName(const QString& name);
// Where the designer saves a template: always the user's folder.
QString userTemplateFileName(const QString& name);
QString variableCategory(); // "自定义变量"

// The context's value source: PageMaxRow (iPrintNum) and sCurKHname (company title).
ReportValueSource dataModuleValueSource(const ServiceContext& ctx);

// Loads a template; a missing or unreadable file is reported (naming the file) and gives false.
bool loadTemplate(const QString& name, ReportTemplate& out);

// The engine a document print would show, without showing it. False when the
// template cannot be loaded.
bool documentEngine(const ServiceContext& ctx, const QString& name, const ReportDataSet& header,
    const ReportDataSet& lines, ReportEngine& engine);
// Document print: nothing on an empty header; else the preview with the data
// module's value source. True when the preview was shown.
bool documentPrint(
    const ServiceContext& ctx, const QString& name, const ReportDataSet& header, const ReportDataSet& lines);
// Document designer: the variables PageMaxRow (5) and sCurKHname (empty) in the
// category "自定义变量"; a missing template starts from a blank page.
bool documentDesign(
    const ServiceContext& ctx, const QString& name, const ReportDataSet& header, const ReportDataSet& lines);

// Report print with the calling window's value source: nothing on an empty result.
bool reportEngine(
    const QString& name, const ReportDataSet& result, const ReportValueSource& source, ReportEngine& engine);
bool reportPrint(const QString& name, const ReportDataSet& result, const ReportValueSource& source);
// Text objects a window sets directly before printing: (object name, text),
// each text printed as it stands. A template without the object prints without it.
using TextObjects = QList<QPair<QString, QString>>;
void setTextObjects(ReportTemplate& tpl, const TextObjects& texts);
// Report print that sets the given text objects and answers no report variables:
// nothing on an empty result.
bool reportPrintTexts(const QString& name, const ReportDataSet& result, const TextObjects& texts);
// Report designer: sCurKHname, memoDate and memoCaption (all empty) in "自定义变量".
bool reportDesign(const QString& name, const ReportDataSet& result, const ReportValueSource& source);

// "统计日期：自 " + from + " 至 " + to, each date as yyyy年MM月dd日 when ticked.
QString dateRangeText(bool fromTicked, const QDate& from, bool toTicked, const QDate& to);
} // namespace PrintServices
