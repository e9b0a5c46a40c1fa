#pragma once

#include <QString>

class Connection;

// Fills an empty Kelmora database (schema and first rows present) with a
// believable business: a category tree, goods with Chinese names, depots,
// clients, suppliers, departments, employees, opening stock, and documents of
// all thirteen kinds in realistic proportions, in date order, with line costs
// that follow the kinds' cost rules (moving average over all depots).
// Size::profile chooses how goods, depots and dates are drawn.
class DataGenerator
{
public:
    struct Size
    {
        int goods = 100000;
        int depots = 20;
        qint64 lines = 1000000;
        quint32 seed = 20240115;
        // "uniform": every good and depot alike, two years at an even pace.
        // "realistic": a long tail of goods (a few thousand carry most lines), a
        // few depots holding most stock, three years growing month by month.
        QString profile = QStringLiteral("uniform");
        bool realistic() const { return profile == QLatin1String("realistic"); }
        // The generated database's name: the profile's appears beside the size.
        QString databaseName() const;
    };

    bool generate(Connection& connection, const Size& size);
    QString errorString() const { return m_error; }
    QString summary() const { return m_summary; }

private:
    QString m_error;
    QString m_summary;
};
