// kelmora-test: pg
#include "data/connection.h"
#include "reports/reportsql.h"
#include "support/testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The index range that goes with a prefix match must not lose a row the match
// alone finds, whatever the case of the letters typed.
class TestPrefixRange : public QObject
{
    Q_OBJECT

private slots:
    void sameRowsAsTheMatch_data();
    void sameRowsAsTheMatch();
};

namespace {
// Returns the names of the 'prefixtest' rows that match text as a prefix, in name order,
// optionally with the ReportSql::prefixRange condition added; both calls add their values to p. A
// failed query returns one "error: …" entry, so the comparison shows the database's message.
QStringList prMatching(Connection& c, const QString& text, bool withRange)
{
    SqlParams p;
    QString sql = QStringLiteral("select F_Name from t_code where F_type = 'prefixtest' ")
        + ReportSql::like(QStringLiteral("F_Name"), QStringLiteral("t"), text, ReportSql::Prefix, p);
    // With the range added, exactly the rows of the match alone are expected.
    if (withRange)
        sql += ReportSql::prefixRange(c, QStringLiteral("F_Name"), QStringLiteral("t"), text, p);
    QSqlQuery q(c.db());
    if (!Sql::exec(q, sql + QStringLiteral(" order by F_Name"), p))
        return {QStringLiteral("error: ") + q.lastError().text()};
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}
} // namespace

void TestPrefixRange::sameRowsAsTheMatch_data()
{
    // Texts at the awkward spots: mixed case, a last letter, characters outside ASCII, LIKE
    // wildcards typed as text, one character beyond the basic plane (a surrogate pair in QString)
    // and a leading blank.
    QTest::addColumn<QString>("text");
    QTest::newRow("digits") << QStringLiteral("01");
    QTest::newRow("upper case") << QStringLiteral("HP");
    QTest::newRow("lower case") << QStringLiteral("hp0");
    QTest::newRow("mixed case") << QStringLiteral("hP");
    QTest::newRow("letter last") << QStringLiteral("H");
    QTest::newRow("z, the last letter") << QStringLiteral("z");
    QTest::newRow("Chinese") << QStringLiteral("货品");
    QTest::newRow("accented letter") << QStringLiteral("é");
    QTest::newRow("wildcards typed") << QStringLiteral("A_%");
    QTest::newRow("beyond the basic plane") << QStringLiteral("𠀀");
    QTest::newRow("leading space") << QStringLiteral(" H");
}

void TestPrefixRange::sameRowsAsTheMatch()
{
    QFETCH(QString, text);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    Connection& c = tdb.connection();
    // Neighbours on both sides of each prefix: other cases of the same letters, the next letter
    // (HQ, I), '{' just after 'z' in ASCII, both cases of é, and the code point after 𠀀.
    const QStringList names {QStringLiteral("01"), QStringLiteral("012"), QStringLiteral("HP01"),
        QStringLiteral("hp02"), QStringLiteral("Hp03"), QStringLiteral("hP"), QStringLiteral("HQ"), QStringLiteral("H"),
        QStringLiteral("h"), QStringLiteral("HZ"), QStringLiteral("I"), QStringLiteral("Z9"), QStringLiteral("z9"),
        QStringLiteral("{"), QStringLiteral("货品A"), QStringLiteral("货品"), QStringLiteral("货"),
        QStringLiteral("é1"), QStringLiteral("É1"), QStringLiteral("A_%x"), QStringLiteral("AB%x"),
        QStringLiteral("𠀀1"), QStringLiteral("𠀁"), QStringLiteral(" H1"), QStringLiteral("H1 ")};
    for (const QString& n : names)
        QVERIFY(c.exec(
            QStringLiteral("insert into t_code(F_Name,F_type) values(:n,'prefixtest')"), {{QStringLiteral("n"), n}}));
    const QStringList matched = prMatching(c, text, false);
    // A non-empty match keeps the comparison from passing on two empty lists.
    QVERIFY(!matched.isEmpty());
    QCOMPARE(prMatching(c, text, true), matched);
}

QTEST_MAIN(TestPrefixRange)
#include "tst_prefixrange.moc"
