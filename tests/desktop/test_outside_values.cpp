// The pure cores of the ways in from the desktop: what an argument, a
// dropped URL or a bus URI asks to open; the values the desktop's player
// controls read; and the desktop entry and the AppStream metadata agreeing
// with what the bus offers.

#include "desktop_names.h"
#include "mpris_values.h"
#include "outside_medium.h"

#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace sonarium::desktop;
using Kind = OutsideMedium::Kind;

// Makes the struct known to Qt's metatype system, through which the "expected" column and its
// QFETCH store and fetch it.
Q_DECLARE_METATYPE(OutsideMedium)

class OutsideValuesTest : public QObject {
    Q_OBJECT
private slots:
    // Relative rows are resolved against /home/ana, the folder argument() passes in.
    // "../otra/./a.mid" climbs out of it and drops the "." segment, which leaves /home/otra/a.mid.
    void argument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<OutsideMedium>("expected");
        // The literals hold non-ASCII letters, so they are decoded explicitly as UTF-8.
        const auto file = [](const char* p) { return OutsideMedium{Kind::File, QString::fromUtf8(p)}; };
        QTest::newRow("absolute path") << "/media/música/tono.wav" << file("/media/música/tono.wav");
        QTest::newRow("relative path") << "clips/peli.avi" << file("/home/ana/clips/peli.avi");
        QTest::newRow("dot segments") << "../otra/./a.mid" << file("/home/otra/a.mid");
        QTest::newRow("file URI") << "file:///tmp/tono.wav" << file("/tmp/tono.wav");
        // %C3%B1 is the two UTF-8 bytes of one letter, ñ, and %23 is a "#" that would start a
        // fragment if it stood unescaped.
        QTest::newRow("file URI, escapes") << "file:///tmp/con%20espacio%20%C3%B1%23.wav"
                                           << file("/tmp/con espacio ñ#.wav");
        QTest::newRow("file URI, localhost") << "file://localhost/tmp/a.wav" << file("/tmp/a.wav");
        QTest::newRow("file URI, upper case scheme") << "FILE:///tmp/a.wav" << file("/tmp/a.wav");
        // A host other than localhost does not name a local file. The whole address stays in path,
        // as it does for the web address below.
        QTest::newRow("file URI, other machine") << "file://servidor/tmp/a.wav"
                                                 << OutsideMedium{Kind::Unsupported, "file://servidor/tmp/a.wav"};
        QTest::newRow("cdda, drive") << "cdda://sr0" << OutsideMedium{Kind::AudioCd, {}};
        QTest::newRow("cdda, bare") << "cdda://" << OutsideMedium{Kind::AudioCd, {}};
        QTest::newRow("cdda, track") << "cdda:///dev/sr0/Track%201.wav" << OutsideMedium{Kind::AudioCd, {}};
        QTest::newRow("web address") << "http://example.org/a.mp3"
                                     << OutsideMedium{Kind::Unsupported, "http://example.org/a.mp3"};
        // "nota:" has the shape of a URI scheme, yet the argument must still be taken as a
        // relative file name.
        QTest::newRow("colon in a file name") << "nota:uno.wav" << file("/home/ana/nota:uno.wav");
        // Escapes are decoded in file URIs only. In a plain path "%20" is part of the name, and
        // decoding it would open another file.
        QTest::newRow("percent in a path stays") << "/tmp/100%20.wav" << file("/tmp/100%20.wav");
        QTest::newRow("empty") << "" << OutsideMedium{};
    }

    void argument()
    {
        QFETCH(QString, argument);
        QFETCH(OutsideMedium, expected);
        // A fixed base folder keeps the expected paths independent of where the test is run.
        const OutsideMedium got = mediumFromArgument(argument, QStringLiteral("/home/ana"));
        QCOMPARE(int(got.kind), int(expected.kind));
        QCOMPARE(got.path, expected.path);
    }

    // Later arguments are ignored whatever the first one is, a file or the CD, and an empty list
    // gives the default value just as an empty argument does.
    void onlyTheFirstArgumentCounts()
    {
        QCOMPARE(mediumFromArguments({"b.wav", "c.wav"}, "/d"), (OutsideMedium{Kind::File, "/d/b.wav"}));
        QCOMPARE(mediumFromArguments({"cdda://", "c.wav"}, "/d"), (OutsideMedium{Kind::AudioCd, {}}));
        QCOMPARE(mediumFromArguments({}, "/d"), OutsideMedium{});
    }

    void drop_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        // An empty string stands for both results of a refusal: Kind::None and an empty path.
        QTest::addColumn<QString>("opened");  // empty: refused
        // The test never creates this file, so the rows that accept it do not depend on its being
        // there.
        const QString file = QStringLiteral("/tmp/arrastrado.wav");
        QTest::newRow("one file") << QList<QUrl>{QUrl::fromLocalFile(file)} << file;
        QTest::newRow("several, the first") << QList<QUrl>{QUrl::fromLocalFile(file), QUrl::fromLocalFile("/b.wav")}
                                            << file;
        // The first URL decides alone; a good local file after it does not rescue the drop.
        QTest::newRow("web first") << QList<QUrl>{QUrl("http://example.org/a.wav"), QUrl::fromLocalFile(file)}
                                   << QString();
        // The temporary folder is used because the refusal needs a path that really is a
        // directory.
        QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile(QDir::tempPath())} << QString();
        // The same address is accepted as a program argument, in argument_data(), but not as a
        // drop.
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

    void status()
    {
        using namespace sonarium::vcl;
        // The bus knows three states, so recording counts as playing, and the modes that are
        // neither playing, recording nor paused all read as stopped.
        const std::pair<TMPModes, const char*> table[] = {
            {mpPlaying, "Playing"}, {mpRecording, "Playing"}, {mpPaused, "Paused"},   {mpStopped, "Stopped"},
            {mpNotReady, "Stopped"}, {mpSeeking, "Stopped"},  {mpOpen, "Stopped"},
        };
        for (const auto& [mode, text] : table)
            QCOMPARE(playbackStatus(mode), QString::fromLatin1(text));
    }

    void times()
    {
        using namespace sonarium::vcl;
        // Milliseconds are multiplied by 1000.
        QCOMPARE(toMicroseconds(tfMilliseconds, 2500), std::optional<std::int64_t>(2500000));
        // 1 h 2 min 5 s, hours in the low byte.
        QCOMPARE(toMicroseconds(tfHMS, 0x050201), std::optional<std::int64_t>(3725000000LL));
        // These two formats have no conversion here and give no value, rather than a wrong time.
        QCOMPARE(toMicroseconds(tfTMSF, 1), std::nullopt);
        QCOMPARE(toMicroseconds(tfFrames, 1), std::nullopt);
        // The part below a millisecond is cut off, not rounded: 2500999 gives 2500, not 2501.
        QCOMPARE(fromMicroseconds(tfMilliseconds, 2500999), std::optional<std::uint32_t>(2500));
        // The inverse of the case above: 3725 s is 1 h, 2 min and 5 s, packed from the low byte up
        // as 01, 02 and 05.
        QCOMPARE(fromMicroseconds(tfHMS, 3725000000LL), std::optional<std::uint32_t>(0x050201));
        // The result is unsigned, so a negative time has to be refused instead of wrapping round
        // to a huge position.
        QCOMPARE(fromMicroseconds(tfMilliseconds, -1), std::nullopt);
        // Even zero is refused in a format without a conversion.
        QCOMPARE(fromMicroseconds(tfTMSF, 0), std::nullopt);
    }

    void metadata()
    {
        // With no track the map still carries a track id, the reserved "no track" path, and
        // nothing else.
        const QVariantMap none = trackMetadata({});
        QCOMPARE(none.keys(), QStringList{"mpris:trackid"});
        QCOMPARE(none.value("mpris:trackid").value<QDBusObjectPath>().path(), QString::fromLatin1(names::kNoTrack));

        // The values are the track's number, its path, its title and its length in microseconds.
        // The title is empty, so the file name takes its place, unescaped, while the URL is
        // escaped.
        const QVariantMap file = trackMetadata({3, "/tmp/con espacio.wav", {}, 2000000});
        QCOMPARE(file.value("mpris:trackid").value<QDBusObjectPath>().path(), trackPath(3));
        QCOMPARE(file.value("mpris:length").toLongLong(), 2000000);
        QCOMPARE(file.value("xesam:url").toString(), "file:///tmp/con%20espacio.wav");
        QCOMPARE(file.value("xesam:title").toString(), "con espacio.wav");

        // A title of its own wins over the file name. An unknown length leaves the key out, so
        // that a reader does not take it for a length of zero.
        const QVariantMap titled = trackMetadata({4, "/tmp/a.wav", "Canción", std::nullopt});
        QCOMPARE(titled.value("xesam:title").toString(), "Canción");
        QVERIFY(!titled.contains("mpris:length"));

        // An empty path together with a track number and a length is the CD, unlike the wholly
        // empty track at the top.
        const QVariantMap cd = trackMetadata({5, {}, {}, 12000000});
        QCOMPARE(cd.value("xesam:title").toString(), "CD audio");
        QCOMPARE(cd.value("xesam:url").toString(), "cdda://");
        // The number is part of the path, so a client can tell one opened medium from the next.
        QVERIFY(trackPath(4) != trackPath(5));
    }

    // The desktop entry is the one the bus names, declares what the bus says
    // the player opens, and passes file arguments.
    void desktopEntryAgrees()
    {
        QFile entry(QStringLiteral(SONARIUM_DESKTOP_ENTRY));
        QCOMPARE(QFileInfo(entry).fileName(), QString::fromLatin1(names::kDesktopEntry) + ".desktop");
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList types, exec;
        for (const QString& line : QString::fromUtf8(entry.readAll()).split('\n')) {
            // 9 is the length of "MimeType=". The list ends in a semicolon by convention, and
            // skipping empty parts drops the blank entry this would leave.
            if (line.startsWith("MimeType="))
                types = line.mid(9).split(';', Qt::SkipEmptyParts);
            if (line.startsWith("Exec="))
                exec = line.mid(5).split(' ');
        }
        QStringList offered;
        for (const char* t : names::kMimeTypes)
            offered << t;
        // Lists are compared whole, so the order of the types must match kMimeTypes as well.
        QCOMPARE(types, offered);
        // %U passes the chosen files as a list of URLs, which is why the program has to understand
        // file URIs as arguments.
        QCOMPARE(exec, (QStringList{"sonarium", "%U"}));
    }

    // The AppStream metadata names the same application, program, bus name
    // and types: software centres offer the player for what it opens.
    void metainfoAgrees()
    {
        QFile file(QStringLiteral(SONARIUM_METAINFO));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString id, launchable, binary, busName;
        QStringList types;
        QXmlStreamReader xml(&file);
        // The names of the elements open at this point, outermost first. Joined with "/" they tell
        // an element by its place, so an id nested somewhere else is not mistaken for
        // component/id.
        QStringList path;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            // Closes the elements whose text was not read below: containers such as
            // component/provides, and those of no interest here.
            if (token == QXmlStreamReader::EndElement) {
                path.removeLast();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            path << xml.name().toString();
            const QString where = path.join('/');
            // Empty when the attribute is missing, so a launchable or dbus element without the
            // right type is passed over.
            const QString type = xml.attributes().value("type").toString();
            if (where == "component/id")
                id = xml.readElementText();
            else if (where == "component/launchable" && type == "desktop-id")
                launchable = xml.readElementText();
            else if (where == "component/provides/binary")
                binary = xml.readElementText();
            else if (where == "component/provides/dbus" && type == "user")
                busName = xml.readElementText();
            else if (where == "component/provides/mediatype")
                types << xml.readElementText();
            else
                continue;
            // readElementText() ends on the element's end.
            path.removeLast();
        }
        // A syntax error also makes atEnd() true and ends the loop, so it has to be told apart
        // from a complete read.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(QFileInfo(file).fileName(), QString::fromLatin1(names::kDesktopEntry) + ".metainfo.xml");
        QCOMPARE(id, QString::fromLatin1(names::kDesktopEntry));
        QCOMPARE(launchable, QString::fromLatin1(names::kDesktopEntry) + ".desktop");
        QCOMPARE(binary, QStringLiteral("sonarium"));
        QCOMPARE(busName, QString::fromLatin1(names::kBusName));
        QStringList offered;
        for (const char* t : names::kMimeTypes)
            offered << t;
        // The order counts here too, so a type added to kMimeTypes must go into both files at the
        // same place.
        QCOMPARE(types, offered);
    }
};

// No window or display is needed: the functions under test work on values alone.
QTEST_GUILESS_MAIN(OutsideValuesTest)
#include "test_outside_values.moc"
