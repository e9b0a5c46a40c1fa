#pragma once

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include "app/servicecontext.h"
#include "data/sqlparams.h"

#include <optional>

// One good (t_goods) as the edit window shows it. Numbers are kept as stored;
// nullopt is NULL.
struct GoodsRecord
{
    qint64 id = 0;
    QString code, name, type, spec, unit, barcode;
    std::optional<double> enterPrice = 0.0, salePrice = 0.0, deptUp = 0.0, deptDown = 0.0;
    double begAmount = 0; // written by the save from the opening stock lines
    QString depot, mem;
    bool flag = false; // disabled
    QString address;
    QString zf[5];
    std::optional<double> sz[3]; // user-defined numbers: empty until set
    QDate rq[3]; // invalid: not set (stored as the empty date)

    static GoodsRecord fromRecord(const QSqlRecord& r);
};

// One opening stock line (t_begDept) of a good.
struct OpeningStockLine
{
    qint64 id = 0; // 0: not stored yet
    QString depot;
    double amount = 0;
    double price = 0;
    double total() const { return amount * price; }
};

// The goods list's search values.
struct GoodsFilter
{
    int item = -1; // search combo item, -1 none
    QString text;
    QString categoryPath; // empty or the root path: every category
    bool includeDisabled = false;
};

// Goods: codes, save with opening stock and the copies in document lines,
// delete, batch category change, the list statement.
class GoodsService
{
public:
    enum Field {
        NoField,
        CodeField,
        NameField,
        TypeField,
        SpecField,
        UnitField,
        BarcodeField,
        DepotField,
        AddressField,
        UserField,
        OpeningField,
        Forbidden, // the session may not save the good (refusal shown)
        MemoField,
        NumberField, // a price or a stock limit out of range

    };

    // Proposed code from the most recently inserted good: its last four digits
    // plus one ("HP0009" -> "HP0010"), "0001" for no good or a code of three
    // characters or fewer. A proposal already in use counts on.
    static QString proposeCode(const ServiceContext& ctx);
    // The counting rule alone (no database): "" when the last four are not digits.
    static QString nextCodeAfter(const QString& code);
    // The proposal after a last code (no database): the counting rule, and for a
    // code whose last four are not digits a series of its own behind it
    // ("ABCDE" -> "ABCDE0001"), or "0001" when that would not fit the column.
    static QString proposalAfter(const QString& lastCode);

    // The save's checks in order, with the message shown. editingId is the
    // identity of the good being edited (0 for a new one).
    static Field validate(const ServiceContext& ctx, const GoodsRecord& g, qint64 editingId);
    // The same checks without showing anything: the field and its message.
    // Without the duplicate test they need no database.
    static Field check(
        const ServiceContext& ctx, const GoodsRecord& g, qint64 editingId, bool duplicateTest, QString* message);

    // Opening stock lines shown for a code: its stored lines plus a zero line
    // for every depot without one, limited to the operator's depots.
    static bool openingLines(const ServiceContext& ctx, const QString& code, QList<OpeningStockLine>& lines);

    // Validates and writes the good with its opening stock lines in one
    // transaction, which also holds the duplicate-code test (and orders the save
    // with the other writers, so two workstations cannot both pass it).
    // previousCode is the code the edited good had (empty when new); autoCode,
    // for a new good, is stored as the automatic-code option. A stored opening
    // line whose quantity and unit cost equal the stored ones is not written.
    // On failure nothing is written; the message is shown and badField says
    // which box to focus. The session needs the goods-editing right, and an
    // opening line it writes must lie in a depot it may use (badField Forbidden).
    static bool save(const ServiceContext& ctx, GoodsRecord& g, const QList<OpeningStockLine>& lines,
        const QString& previousCode, bool autoCode, Field* badField = nullptr);

    // True when a document line uses the code (or the look-up failed).
    static bool isUsed(const ServiceContext& ctx, const QString& code);
    // Deletes a good that no document uses, with its opening stock; the use
    // test and the deletes run in one transaction, ordered with the document
    // writers. The good's code is read from its row there. Shows the refusal or
    // failure message: Refused when a document uses the good, Forbidden when the
    // session may not use the goods window (action 203).
    static ServiceResult remove(const ServiceContext& ctx, qint64 id, const QString& code);
    // Sets the category of the goods in one transaction (the goods window's
    // right, action 203); anything but Done leaves them as they were.
    static ServiceResult changeCategory(const ServiceContext& ctx, const QList<qint64>& ids, const QString& path);

    // The list statement for the filter.
    static QString searchSql(const GoodsFilter& filter, SqlParams& params);
    // "and (F_type = path or below it) " - the category filter on a column.
    static QString categoryClause(const QString& column, const QString& path, SqlParams& params,
        const QString& paramPrefix = QStringLiteral("cat"));

    static QString emptyDateText() { return QStringLiteral("1900-08-14"); }
    static QString saveFailText() { return QStringLiteral("保存失败，请检测数据库连接！"); }
    // The fixed text and, on the line under it, the database's reason.
    static QString saveFailText(const QString& reason);
    static QString duplicateText() { return QStringLiteral("货品编号重复，请重新输入！"); }
    static QString usedText() { return QStringLiteral("该货品资料已经被使用，不能被删除！"); }
};
