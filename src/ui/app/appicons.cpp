/*
 * Maps action codes to icon names and loads them from the bundled resources. It first makes sure
 * the resource initialiser has run. Names come from the fixed table, then from the report catalog,
 * then from a generic fallback.
 */
#include "appicons.h"

#include "reports/reportcatalog.h"

#include <QFile>
#include <QHash>

// The resources live in a static library, whose initialiser the linker drops
// unless something calls it.
static void kelmoraInitResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace AppIcons {
void initResources()
{
    // A function-local static is initialised exactly once, even across threads, so every icon()
    // call can invoke this cheaply.
    static const bool done = [] {
        kelmoraInitResources();
        return true;
    }();
    Q_UNUSED(done);
}

QIcon icon(const QString& name)
{
    initResources();
    QIcon out;
    // Both sizes are added when present, so the icon can pick the nearer one. If neither file
    // exists, the QIcon stays null rather than failing.
    for (const char* size : {"48", "24"}) {
        const QString path = QStringLiteral(":/icons/adwaita/%1/%2.png").arg(QLatin1String(size), name);
        if (QFile::exists(path))
            out.addFile(path);
    }
    return out;
}

QString nameForAction(int code)
{
    // Codes without an entry here fall through to the report catalog. Several codes may share one
    // icon name, as 106 and 503 do.
    static const QHash<int, QString> names = {
        {101, QStringLiteral("user-info")},
        {102, QStringLiteral("dialog-password")},
        {103, QStringLiteral("system-users")},
        {104, QStringLiteral("media-tape")},
        {105, QStringLiteral("edit-clear-all")},
        {106, QStringLiteral("insert-object")},
        {107, QStringLiteral("contact-new")},
        {108, QStringLiteral("go-jump")},
        {109, QStringLiteral("preferences-system")},
        {110, QStringLiteral("document-open")},
        {111, QStringLiteral("zoom-out")},
        {112, QStringLiteral("network-wired")},
        {113, QStringLiteral("document-open-recent")},
        {201, QStringLiteral("preferences-desktop-personal")},
        {202, QStringLiteral("mail-forward")},
        {203, QStringLiteral("emblem-package")},
        {204, QStringLiteral("preferences-other")},
        {205, QStringLiteral("format-indent-more")},
        {206, QStringLiteral("address-book-new")},
        {301, QStringLiteral("list-add")},
        {302, QStringLiteral("edit-undo")},
        {303, QStringLiteral("applications-engineering")},
        {304, QStringLiteral("go-previous")},
        {305, QStringLiteral("document-new")},
        {401, QStringLiteral("go-next")},
        {402, QStringLiteral("mail-send")},
        {403, QStringLiteral("go-up")},
        {404, QStringLiteral("list-remove")},
        {501, QStringLiteral("object-flip-horizontal")},
        {502, QStringLiteral("tools-check-spelling")},
        {503, QStringLiteral("insert-object")},
        {504, QStringLiteral("edit-cut")},
        {710, QStringLiteral("mail-message-new")},
    };
    const auto it = names.constFind(code);
    if (it != names.cend())
        return *it;
    // A code that is neither in the table nor a known report gets "document-new", so a caller
    // always receives a non-empty name.
    if (const ReportEntry* report = ReportCatalog::find(code))
        return report->icon;
    return QStringLiteral("document-new");
}

QIcon forAction(int code)
{
    return icon(nameForAction(code));
}
} // namespace AppIcons
