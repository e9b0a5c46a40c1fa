#pragma once

#include "data/connection.h"
#include "stock/stockbalance.h"

#include <QtTest>

// The stock balance must equal what the documents give, after every scenario
// that writes. Fails the test with the first differences listed.
#define KELMORA_CHECK_BALANCE(connection)                                                                              \
    do {                                                                                                               \
        QList<StockBalance::Difference> balanceDiffs_;                                                                 \
        QString balanceError_;                                                                                         \
        QVERIFY2(StockBalance::check((connection), balanceDiffs_, &balanceError_), qPrintable(balanceError_));         \
        QStringList balanceLines_;                                                                                     \
        for (int i_ = 0; i_ < balanceDiffs_.size() && i_ < 10; ++i_)                                                   \
            balanceLines_ << balanceDiffs_[i_].text();                                                                 \
        QVERIFY2(balanceDiffs_.isEmpty(), qPrintable(balanceLines_.join(QLatin1Char('\n'))));                          \
    } while (0)
