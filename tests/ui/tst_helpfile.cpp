#include "app/frmmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// The help page copied out of the resources, when none is installed beside the program.
class TestHelpFile : public QObject
{
    Q_OBJECT
private slots:
    void privateFolder();
};

void TestHelpFile::privateFolder()
{
    // Another user of the machine may have prepared the old fixed path: a link to a file of ours.
    QTemporaryDir tmp;
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    const QString shared = tmp.filePath(QStringLiteral("kelmora-help"));
    QVERIFY(QDir().mkpath(shared));
    const QString victim = tmp.filePath(QStringLiteral("victim.txt"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    QVERIFY(QFile::link(victim, QDir(shared).filePath(QStringLiteral("index.html"))));

    const QString page = TFrmMain::helpFile();
    QVERIFY(!page.isEmpty());
    const QFileInfo info(page);
    QVERIFY(info.absolutePath() != shared);
    QVERIFY(info.absolutePath().startsWith(tmp.path()));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(info.absolutePath()) & others, QFile::Permissions());
    QVERIFY(QFile::permissions(info.absolutePath()) & QFile::ExeOwner);
    QFile f(page);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Kelmora仓库管理软件")));
    QFile v(victim);
    QVERIFY(v.open(QIODevice::ReadOnly));
    QCOMPARE(v.readAll(), QByteArray("keep me"));
    // A second request opens the same page.
    QCOMPARE(TFrmMain::helpFile(), page);
}

QTEST_MAIN(TestHelpFile)
#include "tst_helpfile.moc"
