// The program's arguments: a path or a file URI opens the file as
// "Abrir..." opens the same file chosen in its dialog, a cdda URI opens the
// CD as "CD audio" does, and the window ends up exactly as after the menu's
// open: caption, status panels, position bar, video panel and window size,
// and the same message box, once, for a file that cannot be opened.

#include "program_test_main.h"
#include "screen.h"
#include "test_media.h"
#include "window_driver.h"
#include "window_view.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace sonarium::test;
using sonarium::ui::TfrmPrincipal;

namespace {
const QString kTitle = QStringLiteral("Velmoraz - Sonarium");
}

class ArgumentsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Relative arguments are taken from where the program was started.
        QVERIFY(QDir::setCurrent(mediaDir()));
        // A name a desktop escapes in a URI: spaces, a non-ASCII letter and
        // a character that means something in a URI.
        escaped_ = dir_.filePath(QStringLiteral("con espacio ñ#1.wav"));
        QVERIFY(QFile::copy(mediaPath(kToneStereo16.name), escaped_));
        broken_ = dir_.filePath(QStringLiteral("roto.wav"));
        QFile f(broken_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Bytes no reader recognises: the open fails before anything plays.
        QByteArray junk;
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 7919) % 251));
        f.write(junk);
        f.close();
    }

    void opensLikeTheMenu_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("fromMenu");  // empty: "CD audio"
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("boxes");
        const QString wave = mediaPath(kToneStereo16.name), avi = mediaPath(kClipAvi.name),
                      mp3 = mediaPath(kToneMp3.name);
        QTest::newRow("wave path") << QStringList{wave} << wave << wave << 0;
        QTest::newRow("video path") << QStringList{avi} << avi << avi << 0;
        QTest::newRow("broken file") << QStringList{broken_} << broken_ << kTitle << 1;
        QTest::newRow("file URI with escapes")
            << QStringList{QUrl::fromLocalFile(escaped_).toString(QUrl::FullyEncoded)} << escaped_ << escaped_ << 0;
        QTest::newRow("relative path") << QStringList{QString::fromLatin1(kToneMp3.name)} << mp3 << mp3 << 0;
        QTest::newRow("several, the first") << QStringList{mp3, avi} << mp3 << mp3 << 0;
        QTest::newRow("audio CD") << QStringList{"cdda://sr0"} << QString() << kTitle << 0;
    }

    void opensLikeTheMenu()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, fromMenu);
        QFETCH(QString, caption);
        QFETCH(int, boxes);

        MessageBoxWatch watch;
        WindowView expected;
        {
            auto w = startWindow();
            QVERIFY(openFromMenu(*w, fromMenu));
            waitUntilSettled(*w);
            expected = viewOf(*w, watch);
        }
        watch.clear();
        auto w = startWindowWithArguments(arguments);
        QTRY_VERIFY_WITH_TIMEOUT(w->Control->IsOpen() || !watch.seen().isEmpty(), 10000);
        waitUntilSettled(*w);
        const WindowView got = viewOf(*w, watch);

        QVERIFY2(got == expected, qPrintable("argument: " + describe(got) + "\nmenu:     " + describe(expected)));
        QCOMPARE(got.caption, caption);
        QCOMPARE(got.messages.size(), boxes);
        if (arguments.first() == mediaPath(kClipAvi.name)) {
            QVERIFY(got.video);
            QCOMPARE(w->Width(), sonarium::vcl::ScreenWidth());
            QCOMPARE(w->Height(), sonarium::vcl::ScreenHeight());
        }
        if (fromMenu.isEmpty())
            QCOMPARE(got.panel1, QStringLiteral("3 canciones"));
    }

    void aUriThePlayerCannotRead()
    {
        MessageBoxWatch watch;
        auto w = startWindowWithArguments({"http://example.org/tono.mp3"});
        QTRY_COMPARE_WITH_TIMEOUT(watch.seen().size(), 1, 10000);
        QVERIFY(watch.seen().first().text.contains("http://example.org/tono.mp3"));
        QCOMPARE(w->windowTitle(), kTitle);
        QVERIFY(!w->Control->IsOpen());
        QCOMPARE(w->BE->PanelText(1), QString());
    }

    void noArgumentStartsAsEver()
    {
        MessageBoxWatch watch;
        auto plain = startWindow();
        const WindowView expected = viewOf(*plain, watch);
        plain.reset();
        auto w = startWindowWithArguments({});
        QTest::qWait(300);
        QCOMPARE(viewOf(*w, watch), expected);
        QCOMPARE(w->windowTitle(), kTitle);
        QVERIFY(!w->Control->IsOpen());
    }

private:
    QTemporaryDir dir_;
    QString escaped_, broken_;
};

SONARIUM_PROGRAM_TEST_MAIN(ArgumentsTest)
#include "test_arguments.moc"
