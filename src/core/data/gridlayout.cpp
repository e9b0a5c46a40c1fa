/*
 * Moves grid column layouts between the cfg_grid table and GridColumnDef lists, and packs
 * two-level titles into the one caption field. load reads a lower-cased grid key's rows in stored
 * order, and save updates or inserts one row per column. Both rely on storedCaption and
 * splitStoredCaption agreeing on the "upper|title" form. spans and anyUpper turn the upper titles
 * of the shown columns into header cells.
 */
#include "gridlayout.h"

#include "app/messenger.h"
#include "data/datamodule.h"
#include "data/sqlparams.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace GridLayout {

namespace {
// Because fields are looked up by name, a missing one yields a null QVariant, which the lines
// below read as 0, false or empty text.
QVariant glField(const QSqlQuery& q, const QSqlRecord& rec, const char* name)
{
    const int i = rec.indexOf(QLatin1String(name));
    return i < 0 ? QVariant() : q.value(i);
}
} // namespace

LoadResult load(const ServiceContext& ctx, const QString& gridKey, QList<GridColumnDef>& columns)
{
    columns.clear();
    QSqlQuery q(ctx.data().db());
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("Select * from cfg_Grid Where (F_name = :name and F_fieldname <> '') "
                                       "order by F_Order, F_ID");
    // Keys are stored lower-case, so the key is lowered here as it is in save.
    if (!Sql::exec(q, sql, {{QStringLiteral("name"), gridKey.toLower()}})) {
        ShowMess(DataModule::execFailText(), Messenger::Error);
        return LoadResult::Failed;
    }
    const QSqlRecord rec = q.record();
    while (q.next()) {
        GridColumnDef c;
        c.fieldName = glField(q, rec, "F_fieldname").toString().trimmed();
        // The query excludes '', but a name of blanks only is empty after trimming and is skipped
        // here.
        if (c.fieldName.isEmpty())
            continue;
        c.cfgId = glField(q, rec, "F_ID").toLongLong();
        GridTitles::splitStoredCaption(glField(q, rec, "F_Caption").toString(), &c.upperTitle, &c.caption);
        c.width = glField(q, rec, "F_Width").toInt();
        // A null field reads as 0 here and on the next line, so the column comes out hidden and
        // editable.
        c.visible = glField(q, rec, "F_Visible").toInt() != 0;
        c.readOnly = glField(q, rec, "F_ReadOnly").toInt() != 0;
        c.displayFormat = glField(q, rec, "F_DisplayFormat").toString();
        c.footerValue = glField(q, rec, "F_FooterValue").toString();
        const int ft = glField(q, rec, "F_FooterType").toInt();
        c.footerType = ft == 1 ? GridColumnDef::FooterText
            : ft == 2          ? GridColumnDef::FooterSum
                               : GridColumnDef::NoFooter;
        const QVariant al = glField(q, rec, "F_Alignment");
        const int a = al.isNull() ? -1 : al.toInt();
        // A null value or anything outside 0..2 becomes AlignDefault.
        c.alignment = (a >= 0 && a <= 2) ? a : GridColumnDef::AlignDefault;
        columns.append(c);
    }
    // Checked after the loop because a fetch can fail midway; the rows read before the failure
    // stay in columns.
    if (q.lastError().isValid()) {
        ShowMess(DataModule::execFailText(), Messenger::Error);
        return LoadResult::Failed;
    }
    // NoRows tells a grid that was never stored apart from a failed read.
    return columns.isEmpty() ? LoadResult::NoRows : LoadResult::Loaded;
}

int save(const ServiceContext& ctx, const QString& gridKey, const QList<GridColumnDef>& columns)
{
    static const QString setPart = QStringLiteral(
        "update cfg_grid set F_caption = :caption,F_width = :width,F_readonly = :readonly,F_visible = :visible,"
        "F_order = :ord,F_alignMent = :align,F_displayFormat = :fmt,F_footerValue = :footer,"
        "F_footerType = :ftype ");
    // The fields that already have a row: a column without one gets its row,
    // so a grid whose layout was never stored (a new window) can be saved.
    QSet<QString> stored;
    {
        QSqlQuery q(ctx.data().db());
        // If the existing rows cannot be read, nothing is written and every column counts as
        // failed.
        if (!ctx.data().OpenQry(q, QStringLiteral("select F_fieldname from cfg_grid where F_name = :name"),
                {{QStringLiteral("name"), gridKey.toLower()}}))
            return int(columns.size());
        while (q.next())
            stored.insert(q.value(0).toString().toLower());
    }
    int failed = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const GridColumnDef& c = columns.at(i);
        // AlignDefault and AlignRight are both written as 2, NoFooter is written as 0, and ord is
        // the column's position in the list.
        SqlParams p {{QStringLiteral("caption"), GridTitles::storedCaption(c.upperTitle, c.caption)},
            {QStringLiteral("width"), c.width}, {QStringLiteral("readonly"), c.readOnly ? 1 : 0},
            {QStringLiteral("visible"), c.visible ? 1 : 0}, {QStringLiteral("ord"), i},
            {QStringLiteral("align"),
                c.alignment == GridColumnDef::AlignLeft         ? 0
                    : c.alignment == GridColumnDef::AlignCenter ? 1
                                                                : 2},
            {QStringLiteral("fmt"), c.displayFormat}, {QStringLiteral("footer"), c.footerValue},
            {QStringLiteral("ftype"),
                c.footerType == GridColumnDef::FooterText      ? 1
                    : c.footerType == GridColumnDef::FooterSum ? 2
                                                               : 0}};
        QString sql = setPart;
        // A column is inserted only when it has no row id and its field has no row yet. Adding the
        // name after a successful insert makes a later column with the same field update that row
        // instead of inserting another.
        if (c.cfgId <= 0 && !stored.contains(c.fieldName.toLower())) {
            p.insert(QStringLiteral("name"), gridKey.toLower());
            p.insert(QStringLiteral("field"), c.fieldName);
            if (!ctx.data().ExecSql(
                    QStringLiteral("insert into cfg_grid (F_name, F_fieldname, F_caption, F_width, "
                                   "F_readonly, F_visible, F_order, F_alignMent, F_displayFormat, "
                                   "F_footerValue, F_footerType) values (:name, :field, :caption, :width, "
                                   ":readonly, :visible, :ord, :align, :fmt, :footer, :ftype)"),
                    p))
                ++failed;
            else
                stored.insert(c.fieldName.toLower());
            continue;
        }
        // The row id is preferred; without one, the update applies to each row with this key and
        // field name.
        if (c.cfgId > 0) {
            sql += QStringLiteral("where F_ID = :id");
            p.insert(QStringLiteral("id"), c.cfgId);
        } else {
            sql += QStringLiteral("where (F_name = :name and F_fieldname = :field) ");
            p.insert(QStringLiteral("name"), gridKey.toLower());
            p.insert(QStringLiteral("field"), c.fieldName);
        }
        // A failure is only counted; the next column is still written.
        if (!ctx.data().ExecSql(sql, p))
            ++failed;
    }
    return failed;
}

} // namespace GridLayout

namespace GridTitles {

// Example ["A","A","","B","B","A"] gives {0,2,A}, {2,1,""}, {3,2,B}, {5,1,A}: only adjacent,
// equal, non-empty titles merge.
QList<Span> spans(const QStringList& upperTitles)
{
    QList<Span> out;
    for (int i = 0; i < upperTitles.size(); ++i) {
        const QString& u = upperTitles.at(i);
        if (!u.isEmpty() && !out.isEmpty() && out.last().upperTitle == u) {
            ++out.last().count;
            continue;
        }
        out << Span {i, 1, u};
    }
    return out;
}

bool anyUpper(const QStringList& upperTitles)
{
    for (const QString& u : upperTitles) {
        if (!u.isEmpty())
            return true;
    }
    return false;
}

QString combined(const QString& upperTitle, const QString& title)
{
    // No separator is added: "X" and "Y" give "XY".
    return upperTitle + title;
}

QString storedCaption(const QString& upperTitle, const QString& title)
{
    if (upperTitle.isEmpty())
        // A title with a "|" of its own gets an empty upper part, so it reads back whole.
        return title.contains(QLatin1Char('|')) ? QLatin1Char('|') + title : title;
    // The first "|" separates the two, so an upper title cannot keep one of its own.
    QString upper = upperTitle;
    // Example: upper "x|y" and title "t" are stored as "x y|t".
    upper.replace(QLatin1Char('|'), QLatin1Char(' '));
    return upper + QLatin1Char('|') + title;
}

void splitStoredCaption(const QString& stored, QString* upperTitle, QString* title)
{
    // Only the first bar splits, so any later bars stay in the title; both pointers are always
    // written, so both must be valid.
    const qsizetype bar = stored.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        upperTitle->clear();
        *title = stored;
        return;
    }
    *upperTitle = stored.left(bar);
    *title = stored.mid(bar + 1);
}

} // namespace GridTitles
