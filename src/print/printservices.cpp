/*
 * Resolves template names to files in the user's folder and the shipped folder, and loads
 * templates, showing a message when that fails. It then builds a ReportEngine from a loaded
 * template, the caller's data sets and a value source, and hands it to the installed
 * ReportPresenter for preview or design. Each print or design call loads its template anew and
 * registers the standard report functions before building the engine. The folder overrides are
 * process-wide statics that are read on every lookup. The design calls replace the template's
 * variables with a fixed list and save to the user's folder, while the print calls read from
 * whichever folder holds the file first.
 */
#include "printservices.h"

#include "app/apppaths.h"
#include "app/messenger.h"
#include "app/servicecontext.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "reportfunctions.h"
#include "reportpresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace PrintServices {
namespace {
// Function-local static, so the override exists on first use. An empty value means there is no
// override, which is why passing an empty string to setTemplateFolder restores the default lookup.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

// The same pattern for the user's folder, shared by userTemplateFolder and setUserTemplateFolder.
QString& userFolderOverride()
{
    static QString folder;
    return folder;
}

// The file part of a template name in a folder.
QString servicesTemplateIn(const QString& folder, const QString& name)
{
    // Example: "sale" becomes "sale.fr3". "\Qr\sale.FRF" keeps its extension, because the check
    // ignores case, and then becomes "/Qr/sale.FRF". The section(-1) call leaves "sale.FRF", which
    // is joined to the folder.
    QString file = name;
    if (!file.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive)
        && !file.endsWith(QLatin1String(".frf"), Qt::CaseInsensitive))
        file += QStringLiteral(".fr3");
    // Callers may pass "\Qr\name.frf"-style names; only the file name counts.
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    file = file.section(QLatin1Char('/'), -1);
    return QDir(folder).filePath(file);
}

// A missing file is not an error here: a blank template named after the request is returned so the
// designer can start fresh. An existing file that cannot be read still fails through loadTemplate,
// which shows its message.
bool servicesLoadForDesign(const QString& name, ReportTemplate& tpl)
{
    const QString file = templateFileName(name);
    if (!QFileInfo::exists(file)) {
        // "设置" on a missing template starts a new one; saving creates the file.
        tpl = ReportTemplate::blank(name);
        return true;
    }
    return loadTemplate(name, tpl);
}
} // namespace

// Precedence: the in-process override, then the environment variable, then the application's
// configured template folder. An empty value at any level falls through to the next.
QString templateFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    const QString env = qEnvironmentVariable("KELMORA_QR_DIR");
    if (!env.isEmpty())
        return env;
    return AppPaths::current().templateDir;
}

void setTemplateFolder(const QString& folder)
{
    folderOverride() = folder;
}

// Same precedence as templateFolder, but with its own override and environment variable, ending at
// the application's user template folder.
QString userTemplateFolder()
{
    if (!userFolderOverride().isEmpty())
        return userFolderOverride();
    const QString env = qEnvironmentVariable("KELMORA_USER_QR_DIR");
    if (!env.isEmpty())
        return env;
    return AppPaths::current().userTemplateDir;
}

void setUserTemplateFolder(const QString& folder)
{
    userFolderOverride() = folder;
}

QStringList templateSearchPath()
{
    // The order matters because templateFileName takes the first hit, so a copy the user saved
    // shadows the shipped template of the same name.
    return {userTemplateFolder(), templateFolder()};
}

QString templateFileName(const QString& name)
{
    const QStringList path = templateSearchPath();
    for (const QString& folder : path) {
        const QString file = servicesTemplateIn(folder, name);
        if (QFileInfo::exists(file))
            return file;
    }
    // When no folder holds the file, the last folder (the shipped one) gives the path, so
    // loadTemplate's message names where the shipped template was expected.
    return servicesTemplateIn(path.last(), name);
}

QString userTemplateFileName(const QString& name)
{
    return servicesTemplateIn(userTemplateFolder(), name);
}

QString variableCategory()
{
    return QStringLiteral("自定义变量");
}

ReportValueSource dataModuleValueSource(const ServiceContext& ctx)
{
    // Copies: pages are laid out on a worker, which must not read the context's
    // objects while the window's thread may change them (a re-login).
    const int printNum = ctx.opts().printNum;
    const QString companyTitle = ctx.who().companyTitle;
    // Only these two names are answered, compared without case. Any other name gives nullopt, so
    // the engine falls back to the template's own variables.
    return [printNum, companyTitle](const QString& name) -> std::optional<QVariant> {
        if (name.compare(QLatin1String("PageMaxRow"), Qt::CaseInsensitive) == 0)
            return QVariant(printNum);
        if (name.compare(QLatin1String("sCurKHname"), Qt::CaseInsensitive) == 0)
            return QVariant(companyTitle);
        return std::nullopt;
    };
}

bool loadTemplate(const QString& name, ReportTemplate& out)
{
    const QString file = templateFileName(name);
    // Existence is checked before loading so that a missing file and a file that cannot be read
    // get different messages. Both cases show a message and return false.
    if (!QFileInfo::exists(file)) {
        QString text = QStringLiteral("找不到打印模板文件：%1").arg(QDir::toNativeSeparators(file));
        // A broken installation: say where the shipped templates were looked for.
        if (!QFileInfo(templateFolder()).isDir())
            text += QStringLiteral("\n模板文件夹不存在：%1").arg(QDir::toNativeSeparators(templateFolder()));
        ShowMess(text, Messenger::Warning);
        return false;
    }
    QString error;
    if (!out.load(file, &error)) {
        ShowMess(QStringLiteral("打印模板文件无法读取：%1\n%2").arg(QDir::toNativeSeparators(file), error),
            Messenger::Error);
        return false;
    }
    // A template file that carries no name of its own takes the name it was requested by.
    if (out.name.isEmpty())
        out.name = name;
    return true;
}

// Leaves engine untouched when the template fails to load. Otherwise it replaces engine with a new
// one that has the header as the master data set and the lines as the detail data set.
bool documentEngine(const ServiceContext& ctx, const QString& name, const ReportDataSet& header,
    const ReportDataSet& lines, ReportEngine& engine)
{
    ReportTemplate tpl;
    if (!loadTemplate(name, tpl))
        return false;
    ReportFunctions::registerStandard();
    engine = ReportEngine(tpl);
    engine.setDataSet(ReportEngine::masterName(), header);
    engine.setDataSet(ReportEngine::detailName(), lines);
    engine.setValueSource(dataModuleValueSource(ctx));
    return true;
}

bool documentPrint(
    const ServiceContext& ctx, const QString& name, const ReportDataSet& header, const ReportDataSet& lines)
{
    // An empty header means nothing to print: no template is loaded and no message is shown.
    if (header.isEmpty())
        return false;
    ReportEngine engine;
    if (!documentEngine(ctx, name, header, lines, engine))
        return false;
    // Without an installed presenter nothing is shown and the call returns false, even though the
    // engine was built.
    if (ReportPresenter* p = ReportPresenter::instance()) {
        p->preview(engine);
        return true;
    }
    return false;
}

bool documentDesign(
    const ServiceContext& ctx, const QString& name, const ReportDataSet& header, const ReportDataSet& lines)
{
    ReportTemplate tpl;
    if (!servicesLoadForDesign(name, tpl))
        return false;
    // The template's stored variables are dropped and replaced by the two that the context's value
    // source answers; PageMaxRow shows as 5 in the designer.
    tpl.variables.clear();
    tpl.setVariable(variableCategory(), QStringLiteral("PageMaxRow"), QStringLiteral("5"));
    tpl.setVariable(variableCategory(), QStringLiteral("sCurKHname"), QString());
    ReportFunctions::registerStandard();
    ReportEngine engine(tpl);
    engine.setDataSet(ReportEngine::masterName(), header);
    engine.setDataSet(ReportEngine::detailName(), lines);
    engine.setValueSource(dataModuleValueSource(ctx));
    if (ReportPresenter* p = ReportPresenter::instance()) {
        // The designer's save target is the user's file, even when the template was read from the
        // shipped folder.
        p->design(engine, userTemplateFileName(name));
        return true;
    }
    return false;
}

// Same as documentEngine, but with only a master data set and the caller's value source.
bool reportEngine(
    const QString& name, const ReportDataSet& result, const ReportValueSource& source, ReportEngine& engine)
{
    ReportTemplate tpl;
    if (!loadTemplate(name, tpl))
        return false;
    ReportFunctions::registerStandard();
    engine = ReportEngine(tpl);
    engine.setDataSet(ReportEngine::masterName(), result);
    engine.setValueSource(source);
    return true;
}

bool reportPrint(const QString& name, const ReportDataSet& result, const ReportValueSource& source)
{
    if (result.isEmpty())
        return false;
    ReportEngine engine;
    if (!reportEngine(name, result, source, engine))
        return false;
    if (ReportPresenter* p = ReportPresenter::instance()) {
        p->preview(engine);
        return true;
    }
    return false;
}

void setTextObjects(ReportTemplate& tpl, const TextObjects& texts)
{
    for (const auto& [objectName, value] : texts) {
        // Object names the template lacks are skipped silently.
        ReportObject* object = tpl.findObject(objectName);
        if (!object)
            continue;
        QString text = value;
        // Brackets would be read as an expression: such a text prints as a quoted literal.
        if (text.contains(QLatin1Char('[')) || text.contains(QLatin1Char(']')))
            text = QStringLiteral("['") + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("']");
        object->text = text;
    }
}

bool reportPrintTexts(const QString& name, const ReportDataSet& result, const TextObjects& texts)
{
    if (result.isEmpty())
        return false;
    ReportTemplate tpl;
    if (!loadTemplate(name, tpl))
        return false;
    setTextObjects(tpl, texts);
    ReportFunctions::registerStandard();
    ReportEngine engine(tpl);
    engine.setDataSet(ReportEngine::masterName(), result);
    // The texts were set on the objects: the template's stored variable values count.
    engine.setValueSource([](const QString&) -> std::optional<QVariant> { return std::nullopt; });
    if (ReportPresenter* p = ReportPresenter::instance()) {
        p->preview(engine);
        return true;
    }
    return false;
}

bool reportDesign(const QString& name, const ReportDataSet& result, const ReportValueSource& source)
{
    ReportTemplate tpl;
    if (!servicesLoadForDesign(name, tpl))
        return false;
    tpl.variables.clear();
    // Unlike documentDesign, three empty variables are offered, and at preview time the caller's
    // source answers them, not the context's.
    for (const char* v : {"sCurKHname", "memoDate", "memoCaption"})
        tpl.setVariable(variableCategory(), QString::fromLatin1(v), QString());
    ReportFunctions::registerStandard();
    ReportEngine engine(tpl);
    engine.setDataSet(ReportEngine::masterName(), result);
    engine.setValueSource(source);
    if (ReportPresenter* p = ReportPresenter::instance()) {
        p->design(engine, userTemplateFileName(name));
        return true;
    }
    return false;
}

QString dateRangeText(bool fromTicked, const QDate& from, bool toTicked, const QDate& to)
{
    const QString fmt = QStringLiteral("yyyy年MM月dd日");
    // An unticked bound prints a fixed phrase in place of its date, so either end of the range may
    // be left open.
    return QStringLiteral("统计日期：自 ") + (fromTicked ? from.toString(fmt) : QStringLiteral("启用系统"))
        + QStringLiteral(" 至 ") + (toTicked ? to.toString(fmt) : QStringLiteral("记帐最后一天"));
}
} // namespace PrintServices
