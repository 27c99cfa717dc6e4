// The pure cores of the ways in from the desktop: what an argument or a
// dropped URL asks to open, and the desktop entry agreeing with what the
// player offers.

#include "desktop_names.h"
#include "outside_medium.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace sonarium::desktop;
using Kind = OutsideMedium::Kind;

Q_DECLARE_METATYPE(OutsideMedium)

class OutsideValuesTest : public QObject {
    Q_OBJECT
private slots:
    void argument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<OutsideMedium>("expected");
        const auto file = [](const char* p) { return OutsideMedium{Kind::File, QString::fromUtf8(p)}; };
        QTest::newRow("absolute path") << "/media/música/tono.wav" << file("/media/música/tono.wav");
        QTest::newRow("relative path") << "clips/peli.avi" << file("/home/ana/clips/peli.avi");
        QTest::newRow("dot segments") << "../otra/./a.mid" << file("/home/otra/a.mid");
        QTest::newRow("file URI") << "file:///tmp/tono.wav" << file("/tmp/tono.wav");
        QTest::newRow("file URI, escapes") << "file:///tmp/con%20espacio%20%C3%B1%23.wav"
                                           << file("/tmp/con espacio ñ#.wav");
        QTest::newRow("file URI, localhost") << "file://localhost/tmp/a.wav" << file("/tmp/a.wav");
        QTest::newRow("file URI, upper case scheme") << "FILE:///tmp/a.wav" << file("/tmp/a.wav");
        QTest::newRow("file URI, other machine") << "file://servidor/tmp/a.wav"
                                                 << OutsideMedium{Kind::Unsupported, "file://servidor/tmp/a.wav"};
        QTest::newRow("cdda, drive") << "cdda://sr0" << OutsideMedium{Kind::AudioCd, {}};
        QTest::newRow("cdda, bare") << "cdda://" << OutsideMedium{Kind::AudioCd, {}};
        QTest::newRow("cdda, track") << "cdda:///dev/sr0/Track%201.wav" << OutsideMedium{Kind::AudioCd, {}};
        QTest::newRow("web address") << "http://example.org/a.mp3"
                                     << OutsideMedium{Kind::Unsupported, "http://example.org/a.mp3"};
        QTest::newRow("colon in a file name") << "nota:uno.wav" << file("/home/ana/nota:uno.wav");
        QTest::newRow("percent in a path stays") << "/tmp/100%20.wav" << file("/tmp/100%20.wav");
        QTest::newRow("empty") << "" << OutsideMedium{};
    }

    void argument()
    {
        QFETCH(QString, argument);
        QFETCH(OutsideMedium, expected);
        const OutsideMedium got = mediumFromArgument(argument, QStringLiteral("/home/ana"));
        QCOMPARE(int(got.kind), int(expected.kind));
        QCOMPARE(got.path, expected.path);
    }

    void onlyTheFirstArgumentCounts()
    {
        QCOMPARE(mediumFromArguments({"b.wav", "c.wav"}, "/d"), (OutsideMedium{Kind::File, "/d/b.wav"}));
        QCOMPARE(mediumFromArguments({"cdda://", "c.wav"}, "/d"), (OutsideMedium{Kind::AudioCd, {}}));
        QCOMPARE(mediumFromArguments({}, "/d"), OutsideMedium{});
    }

    void drop_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("opened");  // empty: refused
        const QString file = QStringLiteral("/tmp/arrastrado.wav");
        QTest::newRow("one file") << QList<QUrl>{QUrl::fromLocalFile(file)} << file;
        QTest::newRow("several, the first") << QList<QUrl>{QUrl::fromLocalFile(file), QUrl::fromLocalFile("/b.wav")}
                                            << file;
        QTest::newRow("web first") << QList<QUrl>{QUrl("http://example.org/a.wav"), QUrl::fromLocalFile(file)}
                                   << QString();
        QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile(QDir::tempPath())} << QString();
        QTest::newRow("the CD") << QList<QUrl>{QUrl("cdda://sr0")} << QString();
        QTest::newRow("nothing") << QList<QUrl>{} << QString();
    }

    void drop()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, opened);
        const OutsideMedium got = mediumFromDrop(urls);
        QCOMPARE(got.kind, opened.isEmpty() ? Kind::None : Kind::File);
        QCOMPARE(got.path, opened);
    }

    // The desktop entry declares what the bus says the player opens, and
    // passes file arguments.
    void desktopEntryAgrees()
    {
        QFile entry(QStringLiteral(SONARIUM_DESKTOP_ENTRY));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList types, exec;
        for (const QString& line : QString::fromUtf8(entry.readAll()).split('\n')) {
            if (line.startsWith("MimeType="))
                types = line.mid(9).split(';', Qt::SkipEmptyParts);
            if (line.startsWith("Exec="))
                exec = line.mid(5).split(' ');
        }
        QStringList offered;
        for (const char* t : names::kMimeTypes)
            offered << t;
        QCOMPARE(types, offered);
        QCOMPARE(exec, (QStringList{"sonarium", "%U"}));
    }
};

QTEST_GUILESS_MAIN(OutsideValuesTest)
#include "test_outside_values.moc"
