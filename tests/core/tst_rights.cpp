// kelmora-test: pg
#include "app/loginservice.h"
#include "app/messenger.h"
#include "app/ownpassword.h"
#include "app/password.h"
#include "app/rights.h"
#include "app/servicecontext.h"
#include "app/session.h"
#include "app/sysoptions.h"
#include "app/sysoptionsservice.h"
#include "data/datamodule.h"
#include "documents/documentstore.h"
#include "documents/stocklookup.h"
#include "masterdata/goodsservice.h"
#include "masterdata/partnerservice.h"
#include "support/docfixture.h"
#include "support/rowsnapshot.h"
#include "support/scriptedmessenger.h"
#include "support/testdatabase.h"
#include "support/testsession.h"

#include <QtTest>

// The core services refuse what the session they act for may not do: the
// refusal is shown once (kind 2), the result says Forbidden, nothing is written.
namespace {
const QString kOwnDepot = QStringLiteral("甲仓");
const QString kOtherDepot = QStringLiteral("乙仓");

Document rightsDoc(int kind, const QString& depot, const QString& client)
{
    Document d = DocFixture::document(
        kind, depot, client, {DocFixture::line(QStringLiteral("G1"), 2, 5)}, QStringLiteral("系统管理员"));
    if (d.isAssemblyKind())
        d.product = DocFixture::line(QStringLiteral("P1"), 1, 10);
    return d;
}

// What a case takes away from the clerk, who otherwise holds every personal
// right and the role "01" with the actions the cases use, restricted to 甲仓.
Session clerkWithout(const QString& missing)
{
    Session s;
    if (!LoginService::loadSession(QStringLiteral("001"), s))
        return s;
    if (missing == QLatin1String("new"))
        s.rNew = false;
    else if (missing == QLatin1String("edit"))
        s.rEdit = false;
    else if (missing == QLatin1String("delete"))
        s.rDel = false;
    else if (missing == QLatin1String("audit"))
        s.rCheck = false;
    else if (missing == QLatin1String("prices"))
        s.rPrice = false;
    else if (missing == QLatin1String("goods"))
        s.rHPedit = false;
    else if (missing == QLatin1String("clients"))
        s.rKHedit = false;
    else if (missing == QLatin1String("role"))
        s.partCode = QStringLiteral("02"); // a role that holds no action
    return s;
}
} // namespace

class TestRights : public DocTestCase
{
    Q_OBJECT
public:
    TestRights()
        : DocTestCase({.negativeStock = true}) // the rights are under test, not the stock
    { }

private slots:
    void sessionHelpers();
    void documents_data();
    void documents();
    void transferFromAnyDepot();
    void masterData_data();
    void masterData();
    void defaultContextIsTheLoggedInOperator();

private:
    bool setUp(TestDatabase& tdb);
    QHash<QString, QString> m_codes; // fixture documents by name
};

bool TestRights::setUp(TestDatabase& tdb)
{
    Connection& c = tdb.connection();
    bool ok = c.exec(QStringLiteral("insert into t_goods(F_Code,F_Name,F_EnterPrice,F_SalePrice,F_Flag) values "
                                    "('G1','螺丝',4,6,0),('P1','成品',10,20,0)"));
    ok = ok
        && c.exec(QStringLiteral("insert into t_begDept(F_Depot,F_GoodCode,F_Amount,F_Price,F_totalPrice) values "
                                 "(:a,'G1',100,4,400),(:b,'G1',100,4,400),(:a,'P1',10,10,100),(:b,'P1',10,10,100)"),
            {{QStringLiteral("a"), kOwnDepot}, {QStringLiteral("b"), kOtherDepot}});
    ok = ok
        && c.exec(QStringLiteral("insert into t_client(F_Code,F_Name,F_Phone,F_operFlag) values "
                                 "('K1','客户甲','1',1),('S1','供应商甲','2',0)"));
    // The clerk: every personal right, restricted to 甲仓, role 01 with the
    // purchase, sales issue, transfer and assembly windows, the supplier list and nothing else.
    ok = ok
        && c.exec(QStringLiteral(
            "insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Flag, F_new, F_edit, F_del, "
            "F_check, F_set, F_YGedit, F_HPedit, F_KHedit, F_price, F_ckFlag, F_depot) values ('001', '仓管员', "
            "'', '01', 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, '''甲仓''')"));
    ok = ok && c.exec(QStringLiteral("insert into PartList (F_Code, F_Name, F_Flag) values ('01', '仓管', 0)"));
    for (const char* action : {"301", "402", "501", "503", "202"})
        ok = ok
            && c.exec(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values ('01', :a)"),
                {{QStringLiteral("a"), QString::fromLatin1(action)}});
    if (!ok)
        return false;
    // The documents the cases act on, made by the administrator.
    const Session admin = TestSession::admin();
    const ServiceContext adminCtx {&tdb.dataModule(), &admin, nullptr};
    const struct
    {
        const char* name;
        int kind;
        QString depot, client;
        bool audited;
    } docs[] = {
        {"own", 1, kOwnDepot, QStringLiteral("供应商甲"), false},
        {"other", 1, kOtherDepot, QStringLiteral("供应商甲"), false},
        {"otherAudited", 1, kOtherDepot, QStringLiteral("供应商甲"), true},
        {"ownAudited", 1, kOwnDepot, QStringLiteral("供应商甲"), true},
        {"assembly", 12, kOwnDepot, kOtherDepot, false},
        {"sale", -2, kOwnDepot, QStringLiteral("客户甲"), false},
    };
    m_codes.clear();
    for (const auto& d : docs) {
        Document doc = rightsDoc(d.kind, d.depot, d.client);
        DocumentStore store(adminCtx);
        if (store.save(doc, {}) != DocumentStore::Done)
            return false;
        if (d.audited && store.audit(doc.code, admin.operName) != DocumentStore::Done)
            return false;
        m_codes.insert(QString::fromLatin1(d.name), doc.code);
    }
    return true;
}

void TestRights::sessionHelpers()
{
    Session s;
    s.operCode = QStringLiteral("001");
    QVERIFY(!s.maySeePrices());
    QCOMPARE(s.templateSuffix(), QStringLiteral("1"));
    s.rPrice = true;
    QVERIFY(s.maySeePrices());
    QCOMPARE(s.templateSuffix(), QString());
    // "000" holds every right whatever its flags say.
    Session admin;
    admin.operCode = QStringLiteral("000");
    for (auto r : {Session::Right::New, Session::Right::Edit, Session::Right::Delete, Session::Right::Audit,
             Session::Right::Design, Session::Right::Employees, Session::Right::Goods, Session::Right::Clients,
             Session::Right::Prices})
        QVERIFY(admin.has(r));
    QVERIFY(!s.has(Session::Right::Goods));
    // Depots: everything without the restriction; with it the listed ones and no depot at all.
    QVERIFY(s.mayUseDepot(kOtherDepot));
    s.ckFlag = 1;
    s.permittedDepots = {kOwnDepot};
    QVERIFY(s.mayUseDepot(kOwnDepot));
    QVERIFY(!s.mayUseDepot(kOtherDepot));
    QVERIFY(!s.mayUseDepot(kOwnDepot + QLatin1Char(' ')));
    QVERIFY(s.mayUseDepot(QString()));
}

void TestRights::documents_data()
{
    QTest::addColumn<QString>("op"); // new, edit, delete, audit, unaudit, load
    QTest::addColumn<QString>("target"); // fixture document, or the kind and depots of a new one
    QTest::addColumn<QString>("missing"); // what the clerk lacks
    QTest::addColumn<QString>("message"); // empty: allowed
    const QString other = Rights::depotText(kOtherDepot);
    QTest::newRow("new without the new right") << "new"
                                               << "1:甲仓"
                                               << "new" << Rights::rightText(Session::Right::New);
    QTest::newRow("new without the kind's action") << "new"
                                                   << "1:甲仓"
                                                   << "role" << Rights::actionText(301);
    QTest::newRow("new of a kind the role lacks") << "new"
                                                  << "2:甲仓"
                                                  << "" << Rights::actionText(302);
    QTest::newRow("new in another depot") << "new"
                                          << "1:乙仓"
                                          << "" << other;
    QTest::newRow("new assembly, components from another depot") << "new"
                                                                 << "12:甲仓:乙仓"
                                                                 << "" << other;
    QTest::newRow("new assembly, product into another depot") << "new"
                                                              << "12:乙仓:甲仓"
                                                              << "" << other;
    QTest::newRow("new, allowed") << "new"
                                  << "1:甲仓"
                                  << "" << QString();
    QTest::newRow("edit without the edit right") << "edit"
                                                 << "own"
                                                 << "edit" << Rights::rightText(Session::Right::Edit);
    QTest::newRow("edit into another depot") << "edit"
                                             << "own>乙仓"
                                             << "" << other;
    QTest::newRow("edit of another depot's document") << "edit"
                                                      << "other>甲仓"
                                                      << "" << other;
    QTest::newRow("edit, allowed") << "edit"
                                   << "own"
                                   << "" << QString();
    QTest::newRow("delete without the delete right") << "delete"
                                                     << "own"
                                                     << "delete" << Rights::rightText(Session::Right::Delete);
    QTest::newRow("delete of another depot's document") << "delete"
                                                        << "other"
                                                        << "" << other;
    // The refusal comes before anything about the document's state is told.
    QTest::newRow("delete of another depot's audited document") << "delete"
                                                                << "otherAudited"
                                                                << "" << other;
    QTest::newRow("edit of another depot's audited document") << "edit"
                                                              << "otherAudited>甲仓"
                                                              << "" << other;
    QTest::newRow("delete without the kind's action") << "delete"
                                                      << "own"
                                                      << "role" << Rights::actionText(301);
    QTest::newRow("delete, allowed") << "delete"
                                     << "own"
                                     << "" << QString();
    QTest::newRow("audit without the audit right") << "audit"
                                                   << "own"
                                                   << "audit" << Rights::rightText(Session::Right::Audit);
    QTest::newRow("audit of another depot's document") << "audit"
                                                       << "other"
                                                       << "" << other;
    QTest::newRow("audit of an assembly from another depot") << "audit"
                                                             << "assembly"
                                                             << "" << other;
    QTest::newRow("audit of a kind the role lacks") << "audit"
                                                    << "sale"
                                                    << "role" << Rights::actionText(402);
    QTest::newRow("audit, allowed") << "audit"
                                    << "own"
                                    << "" << QString();
    QTest::newRow("unaudit by anyone but 000") << "unaudit"
                                               << "ownAudited"
                                               << "" << Rights::unauditText();
    QTest::newRow("unaudit of another depot's document") << "unaudit"
                                                         << "otherAudited"
                                                         << "" << Rights::unauditText();
    QTest::newRow("load of another depot's document") << "load"
                                                      << "other"
                                                      << "" << other;
    QTest::newRow("load without the kind's action") << "load"
                                                    << "own"
                                                    << "role" << Rights::actionText(301);
    QTest::newRow("load, allowed") << "load"
                                   << "own"
                                   << "" << QString();
    // The lists show an assembly by its product depot; only writes need both.
    QTest::newRow("load of an assembly with foreign components") << "load"
                                                                 << "assembly"
                                                                 << "" << QString();
}

void TestRights::documents()
{
    QFETCH(QString, op);
    QFETCH(QString, target);
    QFETCH(QString, missing);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    const Session clerk = clerkWithout(missing);
    QCOMPARE(clerk.operCode, QStringLiteral("001"));
    const ServiceContext ctx {&tdb.dataModule(), &clerk, nullptr};
    const QString before = rowSnapshot(tdb.dataModule());
    ScriptedMessenger mess;
    DocumentStore store(ctx);
    DocumentStore::Result r = DocumentStore::Invalid;
    if (op == QLatin1String("new")) {
        const QStringList parts = target.split(QLatin1Char(':'));
        Document doc = rightsDoc(parts[0].toInt(), parts[1], parts.value(2, QStringLiteral("供应商甲")));
        r = store.save(doc, {});
    } else if (op == QLatin1String("edit")) {
        const QStringList parts = target.split(QLatin1Char('>'));
        // The document as the administrator sees it, moved to another depot or given another price.
        const Session admin = TestSession::admin();
        std::optional<Document> doc
            = DocumentStore(ServiceContext {&tdb.dataModule(), &admin, nullptr}).load(m_codes.value(parts[0]));
        QVERIFY(doc);
        if (parts.size() > 1)
            doc->depot = parts[1];
        doc->lines[0].price = 7;
        doc->lines[0].totalPrice = 14;
        r = store.save(*doc, {});
    } else if (op == QLatin1String("delete")) {
        r = store.remove(m_codes.value(target));
    } else if (op == QLatin1String("audit")) {
        r = store.audit(m_codes.value(target), clerk.operName);
    } else if (op == QLatin1String("unaudit")) {
        r = store.unaudit(m_codes.value(target), clerk.operName);
    } else {
        Document doc;
        r = store.load(m_codes.value(target), doc);
        if (r == DocumentStore::Done)
            QCOMPARE(doc.code, m_codes.value(target));
        else
            QVERIFY(doc.code.isEmpty());
    }
    if (message.isEmpty()) {
        QVERIFY2(r == DocumentStore::Done, qPrintable(mess.texts().join(QLatin1Char('\n'))));
        QCOMPARE(mess.count(), 0);
        if (op != QLatin1String("load"))
            QVERIFY(rowSnapshot(tdb.dataModule()) != before);
        return;
    }
    QCOMPARE(r, DocumentStore::Forbidden);
    QCOMPARE(mess.texts(), QStringList {message});
    QCOMPARE(mess.lastKind(), int(Messenger::Warning));
    QCOMPARE(rowSnapshot(tdb.dataModule()), before);
}

void TestRights::transferFromAnyDepot()
{
    // The sending depot of a transfer is not limited to the operator's depots;
    // the receiving depot is.
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    const Session clerk = clerkWithout(QString());
    const ServiceContext ctx {&tdb.dataModule(), &clerk, nullptr};
    ScriptedMessenger mess;
    Document in = rightsDoc(10, kOwnDepot, kOtherDepot);
    QCOMPARE(DocumentStore(ctx).save(in, {}), DocumentStore::Done);
    Document out = rightsDoc(10, kOtherDepot, kOwnDepot);
    QCOMPARE(DocumentStore(ctx).save(out, {}), DocumentStore::Forbidden);
    QCOMPARE(mess.texts(), QStringList {Rights::depotText(kOtherDepot)});
    QCOMPARE(tdb.dataModule().GetSqlInt(QStringLiteral("select count(*) from DepotM where F_Flag = 10")), 1);
}

void TestRights::masterData_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("message"); // empty: allowed
    QTest::newRow("goods save without the goods right") << "goods save"
                                                        << "goods" << Rights::rightText(Session::Right::Goods);
    QTest::newRow("goods save with opening stock in another depot") << "goods save other depot"
                                                                    << "" << Rights::depotText(kOtherDepot);
    QTest::newRow("goods save, allowed") << "goods save"
                                         << "" << QString();
    QTest::newRow("goods delete without the goods window") << "goods delete"
                                                           << "" << Rights::actionText(203);
    QTest::newRow("goods category without the goods window") << "goods category"
                                                             << "" << Rights::actionText(203);
    QTest::newRow("partner save without the partner right") << "partner save"
                                                            << "clients" << Rights::rightText(Session::Right::Clients);
    QTest::newRow("partner save, allowed") << "partner save"
                                           << "" << QString();
    QTest::newRow("client delete without the client list") << "client delete"
                                                           << "" << Rights::actionText(206);
    QTest::newRow("supplier delete, allowed") << "supplier delete"
                                              << "" << QString();
    QTest::newRow("options without the options window") << "options"
                                                        << "" << Rights::actionText(109);
    QTest::newRow("stock options without the options window") << "stock options"
                                                              << "" << Rights::actionText(109);
    QTest::newRow("company without the company window") << "company"
                                                        << "" << Rights::actionText(101);
    QTest::newRow("cost price without the price right") << "cost"
                                                        << "prices" << Rights::rightText(Session::Right::Prices);
    QTest::newRow("cost price, allowed") << "cost"
                                         << "" << QString();
    QTest::newRow("last price without the price right") << "last price"
                                                        << "prices" << Rights::rightText(Session::Right::Prices);
    QTest::newRow("own password without its action") << "password"
                                                     << "" << Rights::actionText(102);
}

void TestRights::masterData()
{
    QFETCH(QString, op);
    QFETCH(QString, missing);
    QFETCH(QString, message);
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    Session clerk = clerkWithout(missing);
    QCOMPARE(clerk.operCode, QStringLiteral("001"));
    SysOptions options;
    const ServiceContext ctx {&tdb.dataModule(), &clerk, &options};
    const QString before = rowSnapshot(tdb.dataModule());
    const qint64 goodId = tdb.dataModule().GetSqlInt(QStringLiteral("select F_ID from t_goods where F_Code = 'G1'"));
    ScriptedMessenger mess;
    ServiceResult r = ServiceResult::Failed;
    auto fromBool = [](bool ok, bool forbidden) {
        return ok ? ServiceResult::Done : (forbidden ? ServiceResult::Forbidden : ServiceResult::Failed);
    };
    if (op.startsWith(QLatin1String("goods save"))) {
        GoodsRecord g;
        g.code = QStringLiteral("N0001");
        g.name = QStringLiteral("新货");
        OpeningStockLine line;
        line.depot = op.endsWith(QLatin1String("other depot")) ? kOtherDepot : kOwnDepot;
        line.amount = 3;
        line.price = 2;
        GoodsService::Field bad = GoodsService::NoField;
        const bool ok = GoodsService::save(g, {line}, QString(), false, &bad, ctx);
        r = fromBool(ok, bad == GoodsService::Forbidden);
    } else if (op == QLatin1String("goods delete")) {
        r = GoodsService::remove(goodId, QStringLiteral("G1"), ctx);
    } else if (op == QLatin1String("goods category")) {
        r = GoodsService::changeCategory({goodId}, QStringLiteral("\\\\新类"), ctx);
    } else if (op == QLatin1String("partner save")) {
        PartnerRecord p;
        p.code = QStringLiteral("K2");
        p.name = QStringLiteral("客户乙");
        PartnerService::Field bad = PartnerService::NoField;
        const bool ok = PartnerService::save(p, PartnerService::Client, &bad, ctx);
        r = fromBool(ok, bad == PartnerService::Forbidden);
    } else if (op.endsWith(QLatin1String(" delete"))) {
        const QString code = op.startsWith(QLatin1String("client")) ? QStringLiteral("K1") : QStringLiteral("S1");
        r = PartnerService::remove(
            tdb.dataModule().GetSqlInt(
                QStringLiteral("select F_ID from t_client where F_Code = :c"), {{QStringLiteral("c"), code}}),
            ctx);
    } else if (op == QLatin1String("options")) {
        SysOptions o;
        o.costingMode = 2;
        QString captions[11];
        bool shown[11] = {};
        captions[0] = QStringLiteral("颜色");
        const QString captionBefore = clerk.zfCaptions[0];
        const bool ok = SysOptionsService::save(o, captions, shown, nullptr, options, clerk, ctx);
        r = fromBool(ok, mess.lastText() == message);
        QCOMPARE(clerk.zfCaptions[0], captionBefore); // nothing taken into memory either
        QCOMPARE(options.costingMode, SysOptions().costingMode);
    } else if (op == QLatin1String("stock options")) {
        r = SysOptionsService::saveStockOptions(2, true, 3, options, ctx);
        QCOMPARE(options.costingMode, SysOptions().costingMode);
    } else if (op == QLatin1String("company")) {
        SysOptionsService::Company c;
        c.code = QStringLiteral("新公司");
        const bool ok = SysOptionsService::saveCompany(c, clerk, ctx);
        r = fromBool(ok, mess.lastText() == message);
    } else if (op == QLatin1String("cost")) {
        double price = -1;
        options.costingMode = 0; // the reference purchase price, whatever the documents say
        r = StockLookup::shownCostPrice(ctx, kOwnDepot, QStringLiteral("G1"), QString(), &price);
        // Refused, nothing is handed out; allowed, the cost under the context's method.
        QCOMPARE(price, r == ServiceResult::Done ? 4.0 : 0.0);
    } else if (op == QLatin1String("last price")) {
        double price = -1;
        r = StockLookup::shownLastPrice(ctx, QStringLiteral("G1"), QString(), 1, 2, &price);
        QCOMPARE(price, 0.0);
    } else if (op == QLatin1String("password")) {
        r = OwnPassword::change(QString(), QStringLiteral("neu1"), ctx);
    }
    if (message.isEmpty()) {
        QVERIFY2(r == ServiceResult::Done, qPrintable(mess.texts().join(QLatin1Char('\n'))));
        QCOMPARE(mess.count(), 0);
        if (op != QLatin1String("cost"))
            QVERIFY(rowSnapshot(tdb.dataModule()) != before);
        return;
    }
    QCOMPARE(r, ServiceResult::Forbidden);
    QCOMPARE(mess.texts(), QStringList {message});
    QCOMPARE(mess.lastKind(), int(Messenger::Warning));
    QCOMPARE(rowSnapshot(tdb.dataModule()), before);
}

void TestRights::defaultContextIsTheLoggedInOperator()
{
    // A service given no context acts for the program's session: the windows
    // need not pass anything to be refused.
    TestDatabase tdb;
    KELMORA_REQUIRE_DB(tdb);
    QVERIFY(setUp(tdb));
    Session::current() = clerkWithout(QStringLiteral("delete"));
    ScriptedMessenger mess;
    QCOMPARE(DocumentStore().remove(m_codes.value(QStringLiteral("own"))), DocumentStore::Forbidden);
    QCOMPARE(mess.lastText(), Rights::rightText(Session::Right::Delete));
    Session::current() = TestSession::admin();
    QCOMPARE(DocumentStore().remove(m_codes.value(QStringLiteral("own"))), DocumentStore::Done);
    // Nobody logged in may do nothing.
    Session::current() = Session();
    QCOMPARE(DocumentStore().audit(m_codes.value(QStringLiteral("other")), QString()), DocumentStore::Forbidden);
}

QTEST_GUILESS_MAIN(TestRights)
#include "tst_rights.moc"
