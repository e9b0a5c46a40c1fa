/*
 * Runs the "import" command: it reads the options and the two positional words, turns the word
 * naming what to import into a target type, loads that target table's stored column mapping and
 * applies any --map pairs over it, then reads one sheet of the workbook, builds a preview from its
 * rows and hands that to ImportService::importMaster. The mapping is settled before the file is
 * opened, so a bad --map is reported even when the file is missing. Usage faults give 1, missing
 * files, sheets or refusals 2, database failures 3.
 */
#include "cliapp.h"

#include "import/importmapping.h"
#include "import/importservice.h"

#include <QFileInfo>

namespace {
// The type number the import service takes: goods 2, clients 1, suppliers 0. Any other word,
// including one in another case such as "Goods", gives -1.
int cliImportTargetType(const QString& what)
{
    if (what == QLatin1String("goods"))
        return 2;
    if (what == QLatin1String("clients"))
        return 1;
    if (what == QLatin1String("suppliers"))
        return 0;
    return -1;
}
} // namespace

// import goods|clients|suppliers FILE [--sheet NAME] [--depot NAME] [--map FIELD=COLUMN ...] [--dry-run]
int CliApp::cmdImport(const QStringList& a)
{
    QStringList positional;
    QString sheetName, depot;
    bool hasSheet = false, dryRun = false;
    QList<QPair<QString, QString>> maps;
    // Options may come in any order around the two positional words. One that takes a value
    // consumes the next argument whatever it is, so "--sheet --dry-run" makes "--dry-run" the
    // sheet name.
    for (int i = 0; i < a.size(); ++i) {
        const QString& arg = a[i];
        if (arg == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (arg == QLatin1String("--sheet") || arg == QLatin1String("--depot")
            || arg == QLatin1String("--map")) {
            if (i + 1 >= a.size())
                return fail(Usage, usage());
            const QString value = a[++i];
            if (arg == QLatin1String("--sheet")) {
                sheetName = value;
                hasSheet = true;
            } else if (arg == QLatin1String("--depot")) {
                depot = value;
            } else {
                const qsizetype eq = value.indexOf(QLatin1Char('='));
                // eq <= 0 refuses both a missing '=' (-1) and an empty field ("=B" gives 0). The
                // split is at the first '=', so "a=b=c" maps field "a" to column "b=c".
                if (eq <= 0)
                    return fail(Usage, QStringLiteral("--map takes FIELD=COLUMN: ") + value);
                maps << qMakePair(value.left(eq), value.mid(eq + 1));
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            return fail(Usage, usage());
        } else {
            positional << arg;
        }
    }
    // Exactly two: what to import, then the file.
    if (positional.size() != 2)
        return fail(Usage, usage());
    const int type = cliImportTargetType(positional[0]);
    if (type < 0)
        return fail(Usage, QStringLiteral("import what: goods, clients or suppliers, not ") + positional[0]);
    const ImportTarget* target = ImportTarget::find(type);
    const QString file = positional[1];

    ImportMapping mapping;
    QStringList skipped;
    // A load failure is a database error whose text the status alone carries; names skipped from
    // cfg_import are only warned about.
    if (!ImportMapping::load(m_ctx, target->table, &mapping, &skipped))
        return fail(DbError, QString());
    for (const QString& s : skipped)
        m_err << QStringLiteral("cfg_import: “%1” is no column of %2, left out").arg(s, target->table) << Qt::endl;
    for (const auto& m : maps)
        if (!mapping.setExcelColumn(m.first, m.second))
            return fail(Usage, QStringLiteral("--map: no field %1 to import into %2").arg(m.first, target->table));

    if (!QFileInfo::exists(file))
        return fail(
            Refused, QStringLiteral("请选择要导入的excel源文件！") + QStringLiteral(" (") + file + QLatin1Char(')'));
    QStringList sheets;
    QString error;
    if (!ImportService::sheetNames(file, &sheets, &error))
        return fail(Refused, error);
    // Without --sheet the first sheet is read; a given name must match exactly, or the refusal
    // lists the sheets there are.
    int sheet = 0;
    if (hasSheet) {
        sheet = int(sheets.indexOf(sheetName));
        if (sheet < 0)
            return fail(Refused,
                QStringLiteral("工作表“%1”不存在（有：%2）").arg(sheetName, sheets.join(QStringLiteral("、"))));
    }
    ImportSheet rows;
    if (!ImportService::readSheet(file, sheet, &rows, &error))
        return fail(Refused, error);
    ImportPreview preview;
    QString badColumn;
    if (ImportService::buildPreview(rows, mapping, &preview, &badColumn) != ImportService::PreviewResult::Done)
        return fail(Refused, ImportService::previewFailText(badColumn));

    // Goods only: without --depot the first opening depot is used, and an empty list leaves the
    // depot empty.
    if (type == 2 && depot.isEmpty()) {
        QStringList depots;
        if (!ImportService::openingDepots(m_ctx, &depots))
            return fail(DbError, QString());
        depot = depots.value(0);
    }
    ImportService::Options options;
    options.dryRun = dryRun;
    const ImportOutcome outcome = ImportService::importMaster(m_ctx, type, preview, depot, options);
    switch (outcome.result) {
    case ServiceResult::Done:
        // The dry-run notice goes to err so that out holds only the count.
        if (dryRun)
            m_err << QStringLiteral("dry run: nothing was written") << Qt::endl;
        m_out << outcome.imported << Qt::endl;
        return Ok;
    case ServiceResult::Failed:
        return fail(DbError, outcome.message);
    case ServiceResult::Forbidden:
    case ServiceResult::Refused:
        break;
    }
    return fail(Refused, outcome.message);
}
