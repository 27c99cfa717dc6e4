// The web label's address reaches the desktop's opener as one argument,
// untouched: no shell reads it on the way, so characters a shell would act
// on (; $ ( ) ' and spaces) stay in the address.

#include "program_test_main.h"
#include "test_media.h"
#include "window_driver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace sonarium::test;

class NoShellTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The opener Qt finds first on the path is ours; Qt keeps the one it
        // found for the rest of the run.
        QVERIFY(QFile::copy(QStringLiteral(SONARIUM_RECORD_LAUNCH), dir_.filePath("xdg-open")));
        QVERIFY(QFile::setPermissions(dir_.filePath("xdg-open"), QFile::ReadOwner | QFile::ExeOwner));
        qputenv("PATH", QFile::encodeName(dir_.path()) + ":" + qgetenv("PATH"));
        qputenv("SONARIUM_LAUNCH_RECORD", QFile::encodeName(dir_.filePath("record")));
        QVERIFY(QDir::setCurrent(dir_.path()));
    }

    void theWebLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("opened");
        QTest::newRow("the label as it stands") << "velmoraz.example" << "http://velmoraz.example";
        QTest::newRow("what a shell would act on")
            << "velmoraz.example/a;touch${IFS}x$(id)'b"
            << "http://velmoraz.example/a;touch$%7BIFS%7Dx$(id)'b";
    }

    void theWebLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, opened);
        const QString record = dir_.filePath("record");
        QFile::remove(record);

        auto w = startWindow();
        w->LWEB->setText(label);
        QTest::mouseClick(w->LWEB, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record) && QFileInfo(record).size() > 0, 10000);
        QFile f(record);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts), QStringList{opened});
        // Nothing ran the command hidden in the address.
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), (QStringList{"record", "xdg-open"}));
    }

private:
    QTemporaryDir dir_;
};

SONARIUM_PROGRAM_TEST_MAIN(NoShellTest)
#include "test_no_shell.moc"
