/*
 * Implements the document test base, which resets the clock, options and session around each test
 * function, and the builders that fill the Document and DocumentLine fields the tests save.
 */
#include "support/docfixture.h"

#include "app/clock.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "support/testsession.h"

void DocTestCase::init()
{
    if (m_start.fixedDay)
        Clock::setFixedDate(QDate(2024, 1, 15));
    // The options are replaced by a default-constructed set before negativeStock is applied, so a
    // setting changed by one test cannot reach the next.
    SysOptions::current() = SysOptions();
    SysOptions::current().negativeStock = m_start.negativeStock;
    Session::current() = TestSession::admin();
}

void DocTestCase::cleanup()
{
    Clock::setFixed(QDateTime());
    Session::current() = Session();
}

namespace DocFixture {
DocumentLine line(const QString& goods, double amount, double price)
{
    // Both money fields are amount times price: 3 of a good at 2.5 gives 7.5 in each.
    return {.goodCode = goods,
        .goodName = goods,
        .amount = amount,
        .price = price,
        .totalPrice = amount * price,
        .cbPrice = amount * price};
}

Document document(
    int kind, const QString& depot, const QString& client, const QList<DocumentLine>& lines, const QString& maker)
{
    return {.kind = kind, .depot = depot, .client = client, .maker = maker, .lines = lines};
}

Document numbered(int kind, const QString& depot, const QString& client, const QString& code)
{
    Document d = document(kind, depot, client);
    d.code = code;
    return d;
}
} // namespace DocFixture
