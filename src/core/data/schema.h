#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class SqlDialect;
class Connection;

// One description of every table, rendered as DDL per backend.
namespace Schema {
enum class Type { Identity, Int, Text, Memo, Float, Money, Bit, DateTime, Blob };

struct Column
{
    QString name;
    Type type;
    int width = 0; // text width; 0 = unbounded
};

struct Table
{
    QString name;
    QList<Column> columns;
    bool temporary = false; // a working table, created on every connection
};

struct Index
{
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
};

// The version this build writes; kept in the table kelmora_schema.
int currentVersion();

const QList<Table>& tables();
const QList<Index>& indexes();
const Table* table(const QString& name); // case-insensitive; nullptr when unknown
// A column of a table, both names matched without regard to case; nullptr when unknown.
const Column* column(const QString& table, const QString& column);

QString columnType(const SqlDialect& dialect, Type type, int width);
QStringList createStatements(const SqlDialect& dialect); // permanent tables, indexes, views, version row
// The views, dropped and made again: chaixiezuzhuang.
QStringList viewStatements();
// Indexes that let a prefix match on a code use an index (PostgreSQL only).
QStringList prefixIndexStatements(const SqlDialect& dialect);
QStringList workingTableStatements(const SqlDialect& dialect); // CREATE TEMPORARY TABLE IF NOT EXISTS ...

// The version stored in the database; 0 when there is none, -1 on a database error.
int storedVersion(Connection& connection);
// Brings an older database up to currentVersion() in one transaction, under a
// lock so that two workstations starting at once upgrade it once. Refuses a
// database newer than this program (false, *error says so) and changes nothing
// in it. A step that the data does not allow yet (goods codes held twice, which
// the unique goods-code index needs gone) leaves the database at the version
// before that step: migrate() still returns true and *notice says what to mend;
// the next start tries again. A read-only connection (Connection::isReadOnly())
// to a current database passes untouched; one to an older database is refused.
bool migrate(Connection& connection, QString* error, QString* notice = nullptr);

// The refusal of a database newer than this program.
QString newerDatabaseText(int storedVersion);
// The refusal of a read-only database that needs an upgrade.
QString readOnlyUpgradeText(int storedVersion);
// What the operator is told while goods codes held twice keep the upgrade back.
QString duplicateGoodsCodesText(const QStringList& codes);
} // namespace Schema
