#include "connectionprobe.h"

#include "connection.h"

#include <QSqlQuery>

namespace ConnectionProbe {
Result probe(const ConnectionSettings& settings, QString* detail)
{
    Connection c;
    if (!c.open(settings)) {
        if (detail)
            *detail = c.errorString();
        return Result::Unreachable;
    }
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("select count(*) from OperList")))
        return Result::NotKelmora;
    return Result::Ok;
}
} // namespace ConnectionProbe
