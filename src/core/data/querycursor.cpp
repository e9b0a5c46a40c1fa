#include "querycursor.h"

#include "app/servicecontext.h"
#include "datamodule.h"

#include <QSqlError>
#include <QSqlRecord>

std::unique_ptr<QueryCursor> QueryCursor::open(
    const ServiceContext& ctx, const QString& sql, const SqlParams& params, QString* error)
{
    DataModule& d = ctx.data();
    auto q = std::make_unique<QSqlQuery>(d.db());
    // SQLite steps a forward-only statement as rows are read, while other statements
    // run beside it. PostgreSQL's driver would stream it in single-row mode and the
    // next statement on the connection would cut it short, so there the driver
    // takes the whole result at once and rows are copied over as needed.
    q->setForwardOnly(!d.connection().isPostgres());
    if (!Sql::exec(*q, sql, params)) {
        if (error)
            *error = q->lastError().text();
        return nullptr;
    }
    std::unique_ptr<QueryCursor> c(new QueryCursor);
    const QSqlRecord rec = q->record();
    for (int i = 0; i < rec.count(); ++i)
        c->m_fields << rec.fieldName(i);
    c->m_query = std::move(q);
    return c;
}

bool QueryCursor::next(QVariantList& row)
{
    if (!m_query)
        return false;
    if (!m_query->next()) {
        if (m_query->lastError().isValid())
            m_error = m_query->lastError().text();
        finish();
        return false;
    }
    row.clear();
    row.reserve(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        row << m_query->value(i);
    return true;
}

void QueryCursor::finish()
{
    if (!m_query)
        return;
    m_query->finish();
    m_query.reset();
}

QString QueryCursor::openFailText()
{
    return DataModule::openFailText();
}
