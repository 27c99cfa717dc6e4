/*
 * Checks the functions that turn a path or a duration into what the window shows or decides on.
 * The tables feed plain values to each function and compare the text it returns; the extension
 * rows also pass that result on to the video check. No state is shared, so the rows can run in any
 * order.
 */
#include "media_texts.h"

#include <QTest>

using namespace sonarium::ui;

class MediaTextsTest : public QObject {
    Q_OBJECT
private slots:
    void extension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("video");
        QTest::newRow("avi") << "/home/ana/clip.avi" << ".avi" << true;
        QTest::newRow("upper case") << "/home/ana/PELI.AVI" << ".avi" << true;
        QTest::newRow("mixed mpg") << "/v/Fiesta.MpG" << ".mpg" << true;
        QTest::newRow("mov") << "/v/a.b.mov" << ".mov" << true;
        // Still returned as the extension, but not among those taken for video, unlike ".mpg".
        QTest::newRow("mpeg is not prepared") << "/v/clip.mpeg" << ".mpeg" << false;
        QTest::newRow("wmv") << "/v/clip.wmv" << ".wmv" << false;
        QTest::newRow("wav") << "/m/tono.wav" << ".wav" << false;
        QTest::newRow("no extension") << "/v/clip" << "" << false;
        // A dot counts just in the last part of the path; slash, backslash and drive colon each
        // end the search.
        QTest::newRow("dot in a folder") << "/home/mis.videos/clip" << "" << false;
        QTest::newRow("dot in a folder, backslashes") << "C:\\mis.videos\\clip" << "" << false;
        QTest::newRow("drive colon") << "C:clip.avi" << ".avi" << true;
        QTest::newRow("trailing dot") << "/v/clip." << "." << false;
        QTest::newRow("hidden file") << "/v/.avi" << ".avi" << true;
        QTest::newRow("only ASCII lowered") << "/v/clip.ÁVI" << ".Ávi" << false;
    }
    void extension()
    {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(bool, video);
        QCOMPARE(extensionOf(path), extension);
        QCOMPARE(isVideoExtension(extensionOf(path)), video);
    }

    void length_data()
    {
        QTest::addColumn<uint>("ms");
        QTest::addColumn<QString>("text");
        // Hours, minutes and seconds without leading zeros: 185 s are 3 × 60 + 5.
        QTest::newRow("3 min 5 s") << 185000u << "0:3:5";
        QTest::newRow("1 h 2 min 5 s") << 3725000u << "1:2:5";
        QTest::newRow("under a second") << 999u << "0:0:0";
        QTest::newRow("fraction dropped") << 59999u << "0:0:59";
        // Hours do not wrap at 24.
        QTest::newRow("long film") << 26u * 3600000u << "26:0:0";
    }
    void length()
    {
        QFETCH(uint, ms);
        QFETCH(QString, text);
        QCOMPARE(lengthText(ms), text);
    }

    void cd_data()
    {
        QTest::addColumn<uint>("ms");
        QTest::addColumn<QString>("minutes");
        // Cut to whole minutes, not rounded to 60; the hours appear from the first full one.
        QTest::newRow("59 min 59.999 s") << 3599999u << "59min.";
        QTest::newRow("an hour") << 3600000u << "1h0min.";
        QTest::newRow("75 min 30 s") << 4530000u << "1h15min.";
        QTest::newRow("empty") << 0u << "0min.";
    }
    void cd()
    {
        QFETCH(uint, ms);
        QFETCH(QString, minutes);
        QCOMPARE(cdMinutesText(ms), minutes);
    }

    void songs() { QCOMPARE(songsText(12), QStringLiteral("12 canciones")); }
};

QTEST_GUILESS_MAIN(MediaTextsTest)
#include "test_media_texts.moc"
