#pragma once

#include "documents/document.h"

#include <QList>
#include <QObject>
#include <QString>

// How a document test starts: on a fixed working day (2024-01-15) or the real
// clock, and whether the options let stock go below zero.
struct DocTestStart
{
    bool fixedDay = true;
    bool negativeStock = false;
};

// Base of the tests that work on documents: before each test function the
// default system options, the administrator logged in and the start's clock;
// after it the real clock again and nobody logged in.
class DocTestCase : public QObject
{
    Q_OBJECT
public:
    explicit DocTestCase(DocTestStart start = {})
        : m_start(start)
    { }

private slots:
    void init();
    void cleanup();

private:
    DocTestStart m_start;
};

// The documents the tests save.
namespace DocFixture {
// A line of amount of goods (its code standing for its name too) at price.
DocumentLine line(const QString& goods, double amount, double price = 1);

// A new document of kind, without a code, so that saving numbers it.
Document document(int kind, const QString& depot, const QString& client, const QList<DocumentLine>& lines = {},
    const QString& maker = QString());
// The header of a document already numbered code, as an entry window holds it while lines are added.
Document numbered(int kind, const QString& depot, const QString& client, const QString& code);
} // namespace DocFixture
