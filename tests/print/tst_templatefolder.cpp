/*
 * Checks that a failed template load reports what it looked for. Each data row points the shipped
 * template folder into a temporary directory, either creating that folder or not, and always
 * creates the user folder. It then asks for a template that no folder holds and inspects the
 * single message that is sent.
 */
#include "app/messenger.h"
#include "print/printservices.h"
#include "support/scriptedmessenger.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// A missing template names what was looked for: the file, and when the shipped
// folder itself is absent (a broken installation), that folder.
class TestTemplateFolder : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void missingTemplate_data();
    void missingTemplate();
};

void TestTemplateFolder::cleanup()
{
    // Both folders are reset after each row so later tests never look into the temporary
    // directory, which is removed when the test function returns.
    PrintServices::setTemplateFolder(QString());
    PrintServices::setUserTemplateFolder(QString());
}

void TestTemplateFolder::missingTemplate_data()
{
    QTest::addColumn<bool>("folderThere");
    QTest::newRow("shipped folder missing") << false;
    QTest::newRow("only the file missing") << true;
}

void TestTemplateFolder::missingTemplate()
{
    QFETCH(bool, folderThere);
    QTemporaryDir dir;
    const QString shipped = dir.filePath(QStringLiteral("share/kelmora/Qr"));
    if (folderThere)
        QVERIFY(QDir().mkpath(shipped));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("user"))));
    PrintServices::setTemplateFolder(shipped);
    PrintServices::setUserTemplateFolder(dir.filePath(QStringLiteral("user")));
    ScriptedMessenger messenger;
    ReportTemplate tpl;
    QVERIFY(!PrintServices::loadTemplate(QStringLiteral("frCaigouInDept"), tpl));
    QCOMPARE(messenger.count(), 1);
    const QString text = messenger.lastText();
    QVERIFY2(text.contains(shipped + QStringLiteral("/frCaigouInDept.fr3")), qPrintable(text));
    // The folder-missing text followed by the shipped path must appear in exactly the row where
    // the folder was not made, and be absent in the other.
    QCOMPARE(text.contains(QStringLiteral("模板文件夹不存在：") + shipped), !folderThere);
}

QTEST_MAIN(TestTemplateFolder)
#include "tst_templatefolder.moc"
