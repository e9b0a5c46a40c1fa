/*
 * Maps windows to sections of the user guide. Numbered actions are looked up in kActionTopics, and
 * other windows by class name in classTopics; forClass can also work backwards from a class to the
 * first action whose window has that class. forWidget climbs from the widget through its parents,
 * trying each one's registered window class, objectName and C++ class name in turn, so F1 in a
 * child control finds the section of the window around it.
 */
#include "helptopics.h"

#include "app/actions.h"
#include "app/frmmain.h"
#include "app/windowregistry.h"
#include "masterdata/frmcltman.h"
#include "masterdata/partnerservice.h"

#include <QHash>
#include <QWidget>

namespace {
// One row of the action table: an action code and its page#anchor as Latin-1 text.
struct Topic
{
    int code;
    const char* topic;
};

// Every numbered action with a window, and where the guide describes that window.
const Topic kActionTopics[] = {
    {101, "start.html#company"},
    {102, "rights.html#password"},
    {103, "rights.html#roles"},
    {104, "maintenance.html#backup"},
    {105, "maintenance.html#clear"},
    {106, "import.html#goods"},
    {107, "import.html#clients"},
    {108, "maintenance.html#carryforward"},
    {109, "start.html#options"},
    {110, "import.html#suppliers"},
    {111, "maintenance.html#shrink"},
    {112, "network.html#connection"},
    {113, "oplog.html#oplog"},
    {201, "masterdata.html#employees"},
    {202, "masterdata.html#suppliers"},
    {203, "masterdata.html#goods"},
    {204, "masterdata.html#codelists"},
    {205, "masterdata.html#categories"},
    {206, "masterdata.html#clients"},
    {301, "documents.html#purchase"},
    {302, "documents.html#salesreturn"},
    {303, "documents.html#production"},
    {304, "documents.html#requisitionreturn"},
    {305, "documents.html#otherin"},
    {306, "queries.html#receiving"},
    {401, "documents.html#purchasereturn"},
    {402, "documents.html#sales"},
    {403, "documents.html#requisition"},
    {404, "documents.html#otherout"},
    {405, "queries.html#issuing"},
    {501, "documents.html#transfer"},
    {502, "documents.html#stocktaking"},
    {503, "documents.html#assembly"},
    {504, "documents.html#dismantling"},
    {505, "queries.html#other"},
    {601, "reports.html#r601"},
    {602, "reports.html#r602"},
    {603, "reports.html#r603"},
    {604, "reports.html#r604"},
    {605, "reports.html#r605"},
    {606, "reports.html#r606"},
    {607, "reports.html#r607"},
    {608, "reports.html#r608"},
    {609, "reports.html#r609"},
    {610, "reports.html#r610"},
    {611, "reports.html#r611"},
    {612, "reports.html#r612"},
    {613, "reports.html#r613"},
    {614, "reports.html#r614"},
    {615, "reports.html#r615"},
    {616, "reports.html#r616"},
    {701, "analysis.html#r701"},
    {702, "analysis.html#r702"},
    {703, "analysis.html#r703"},
    {704, "analysis.html#r704"},
    {705, "analysis.html#r705"},
    {706, "analysis.html#r706"},
    {707, "analysis.html#r707"},
    {708, "analysis.html#r708"},
    {709, "analysis.html#r709"},
    {710, "analysis.html#r710"},
    {711, "analysis.html#r711"},
};

// Windows that belong to no single action: the login, dialogs opened from other
// windows, and windows several actions share.
const QHash<QString, QString>& classTopics()
{
    // Built once on the first call and shared afterwards.
    static const QHash<QString, QString> table {
        {QStringLiteral("TfrmOperLogin"), QStringLiteral("start.html#login")},
        {QStringLiteral("TFrmMain"), QStringLiteral("start.html#mainwindow")},
        {QStringLiteral("TDlgConnection"), QStringLiteral("network.html#connection")},
        {QStringLiteral("TfrmExcelImport"), QStringLiteral("import.html#window")},
        {QStringLiteral("TDlgGoodXz"), QStringLiteral("documents.html#picker")},
        {QStringLiteral("TFrmGoodEdit"), QStringLiteral("masterdata.html#goods")},
        {QStringLiteral("TfrmEmpEdit"), QStringLiteral("masterdata.html#employees")},
        {QStringLiteral("TFrmLimitGl"), QStringLiteral("rights.html#roles")},
        {QStringLiteral("TFrmDispFieldXZ"), QStringLiteral("reports.html#layouts")},
        {QStringLiteral("ReportPreview"), QStringLiteral("printing.html#preview")},
        {QStringLiteral("TemplateDesigner"), QStringLiteral("printing.html#designer")},
        {QStringLiteral("frxDesigner"), QStringLiteral("printing.html#designer")},
    };
    return table;
}

// The window registry's class comes first, with the action table's windowClass as the fallback. An
// unknown code gives an empty class, which never equals the non-empty class forClass compares it
// with.
QString classOfAction(int code)
{
    const QString registered = WindowRegistry::windowClass(code);
    if (!registered.isEmpty())
        return registered;
    const ActionInfo* info = Actions::find(code);
    return info ? info->windowClass : QString();
}
} // namespace

namespace HelpTopics {
QString home()
{
    return QStringLiteral("index.html");
}

// Linear search in table order; the first row with the code wins, and an unknown code gives an
// empty topic.
QString forAction(int code)
{
    for (const Topic& t : kActionTopics)
        if (t.code == code)
            return QString::fromLatin1(t.topic);
    return {};
}

QString forClass(const QString& windowClass)
{
    if (windowClass.isEmpty())
        return {};
    // The fixed class table is checked first, so a class listed there keeps its topic even if an
    // action opens it too. After that, the scan calls classOfAction for each row until one
    // matches. For example, a class registered for action 503 returns documents.html#assembly.
    if (const auto it = classTopics().constFind(windowClass); it != classTopics().cend())
        return it.value();
    // The partner window is one class for two actions: asked by forWidget with its kind.
    for (const Topic& t : kActionTopics)
        if (classOfAction(t.code) == windowClass)
            return QString::fromLatin1(t.topic);
    return {};
}

QString forWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // The partner window serves two actions, so its kind picks the client section (206) or the
        // supplier section (202) before any class name is tried.
        if (const auto* partners = qobject_cast<const TfrmCltMan*>(w))
            return forAction(partners->kind() == PartnerService::Client ? 206 : 202);
        for (const QString& name :
            {TFrmMain::windowClassOf(w), w->objectName(), QString::fromLatin1(w->metaObject()->className())}) {
            const QString topic = forClass(name);
            if (!topic.isEmpty())
                return topic;
        }
    }
    // Reached when no widget up the chain matched, and also for a null widget.
    return home();
}

QList<int> actionCodes()
{
    QList<int> out;
    for (const Topic& t : kActionTopics)
        out << t.code;
    return out;
}

QStringList allTopics()
{
    QStringList out {home()};
    for (const Topic& t : kActionTopics)
        out << QString::fromLatin1(t.topic);
    for (const QString& topic : classTopics())
        out << topic;
    // Topics shared by several entries appear once. For example, network.html#connection belongs
    // to both action 112 and the connection dialog.
    out.removeDuplicates();
    return out;
}
} // namespace HelpTopics
