// The program as the desktop starts it: with a file URI, a broken file or
// the CD as its argument, reached on the session bus under its name; a
// second instance runs without the name, and the program runs without any
// bus at all.

#include "bus_values.h"
#include "desktop_names.h"
#include "test_media.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace sonarium::test;
namespace names = sonarium::desktop::names;

namespace {

// The main window's caption when no file is open, and also the caption of a message box.
const QString kTitle = QStringLiteral("Velmoraz - Sonarium");
const QString kService = QString::fromLatin1(names::kBusName);

// Returns what the program printed, or an empty string if it fails to start, takes over 15 s or
// exits with an error. Callers see a failure as no output, which lets the polling checks simply
// try again.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The names of the program's windows that the window manager manages: the
// main window and any message box over it, not the native child windows.
QStringList windowNames(const QProcess& program)
{
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    static const QRegularExpression pid(QStringLiteral("_NET_WM_PID = (\\d+)"));
    static const QRegularExpression name(QStringLiteral("_NET_WM_NAME = \"(.*)\""));
    // With -notype the output reads "_NET_WM_PID = 1234", without the type in brackets after the
    // name, which is the form the patterns above expect.
    const QString clients = run("xprop", {"-root", "-notype", "_NET_CLIENT_LIST"});
    QStringList names;
    for (const QRegularExpressionMatch& m : id.globalMatch(clients)) {
        const QString props = run("xprop", {"-id", m.captured(), "-notype", "_NET_WM_PID", "_NET_WM_NAME"});
        // A window that has closed since the list was read, or that has no such property, yields
        // 0, which is not the id of a running process.
        if (pid.match(props).captured(1).toLongLong() == program.processId())
            names << name.match(props).captured(1);
    }
    // Sorted so that comparisons do not depend on the order in which the window manager lists its
    // windows.
    names.sort();
    return names;
}

// A started program, ended when the test no longer needs it.
struct Program {
    QProcess process;
    explicit Program(const QStringList& args, const QStringList& env = {})
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // A cue file from the test media takes the place of the CD drive, so no hardware is
        // needed. It is set before the caller's pairs, which can therefore override it.
        e.insert("SONARIUM_CD_DEVICE", mediaPath(kCdAudioCue));
        // Only the first "=" separates name from value.
        // "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus" keeps the second one inside its
        // value.
        for (const QString& pair : env)
            e.insert(pair.section('=', 0, 0), pair.section('=', 1));
        process.setProcessEnvironment(e);
        process.start(QStringLiteral(SONARIUM_PROGRAM), args);
    }
    // Asks the program to end and kills it only after 5 s. The last wait makes sure it is gone
    // before the next test starts, since a leftover instance could still hold the bus name.
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(5000);
        }
    }
};

// The process that owns the player's bus name, or 0 when nobody does.
uint nameOwnerPid()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus->isServiceRegistered(kService))
        return 0;
    return bus->servicePid(kService).value();
}

// Gives an invalid QVariant when the name has no owner or the call fails. It converts to an empty
// string or map, so a polling check goes on until the program answers.
QVariant playerProperty(const char* name)
{
    QDBusInterface props(kService, QString::fromLatin1(names::kObjectPath),
                         QString::fromLatin1(names::kPropertiesInterface));
    QDBusReply<QDBusVariant> reply =
        props.call("Get", QString::fromLatin1(names::kPlayerInterface), QString::fromLatin1(name));
    return reply.isValid() ? plainBusValue(reply.value().variant()) : QVariant();
}

QVariantMap metadata() { return playerProperty("Metadata").toMap(); }

// Waits for the answer, and is true only for a normal reply; an error reply or a timeout gives
// false.
bool callPlayer(const QString& interface, const char* method)
{
    QDBusInterface player(kService, QString::fromLatin1(names::kObjectPath), interface);
    return player.call(QString::fromLatin1(method)).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

// The programs started here share one session bus and one name, so each test relies on the
// previous one's Program having ended with its scope.
class ProgramTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Without xprop windowNames() would return an empty list, and the tests would time out
        // without telling why.
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            QFAIL("xprop is missing from the test desktop");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(dir_.isValid());
        // The space, the accent, "%" and "#" must all be escaped in a URI, so a step that decodes
        // too little or twice gives another path.
        escaped_ = dir_.filePath(QStringLiteral("canción 100% #1.wav"));
        QVERIFY(QFile::copy(mediaPath(kToneStereo16.name), escaped_));
    }

    void aFileUriFromTheDesktop()
    {
        const QString uri = QUrl::fromLocalFile(escaped_).toString(QUrl::FullyEncoded);
        // Makes sure the URI really carries the escapes this test is about.
        QVERIFY(uri.contains("%20") && uri.contains("%25") && uri.contains("%23"));
        Program p({uri});
        QVERIFY(p.process.waitForStarted());
        // The caption shows the decoded path, while the bus below must hand back the very URI that
        // was passed in.
        QTRY_COMPARE_WITH_TIMEOUT(windowNames(p.process), QStringList{escaped_}, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(nameOwnerPid(), uint(p.process.processId()), 10000);
        QCOMPARE(metadata().value("xesam:url").toString(), uri);
        QVERIFY(callPlayer(QString::fromLatin1(names::kPlayerInterface), "Play"));
        // The reply to Play may come before the sound starts, so the state is polled.
        QTRY_COMPARE_WITH_TIMEOUT(playerProperty("PlaybackStatus").toString(), QStringLiteral("Playing"), 5000);
        // "Salir" from the bus ends the program as F10 does.
        QVERIFY(callPlayer(QString::fromLatin1(names::kRootInterface), "Quit"));
        QVERIFY(p.process.waitForFinished(10000));
        QCOMPARE(p.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process.exitCode(), 0);
        // The bus notices the lost connection on its own, perhaps slightly after the process has
        // ended.
        QTRY_COMPARE(nameOwnerPid(), 0u);
    }

    void aBrokenFileShowsOneBox()
    {
        const QString broken = dir_.filePath("roto.avi");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The opening letters look like an AVI file, but no valid chunks follow.
        f.write("RIFF....AVI LIST no es un vídeo");
        f.close();
        Program p({broken});
        QVERIFY(p.process.waitForStarted());
        // The main window, its caption reset, under one message box.
        QTRY_COMPARE_WITH_TIMEOUT(windowNames(p.process), (QStringList{kTitle, kTitle}), 15000);
        // Leaves time for a second box to come up; it would add a third name to the list.
        QTest::qWait(500);
        QCOMPARE(windowNames(p.process), (QStringList{kTitle, kTitle}));
    }

    void theAudioCd()
    {
        Program p({"cdda://sr0"});
        QVERIFY(p.process.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(nameOwnerPid(), uint(p.process.processId()), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(metadata().value("xesam:title").toString(), QStringLiteral("CD audio"), 10000);
        // The CD has no file name to show, so the caption stays as it is with nothing open.
        QCOMPARE(windowNames(p.process), QStringList{kTitle});
        QVERIFY(playerProperty("CanPlay").toBool());
    }

    void aSecondInstanceRunsWithoutTheName()
    {
        Program first({mediaPath(kToneStereo16.name)});
        QVERIFY(first.process.waitForStarted());
        // The first instance must own the name before the second starts, or the second could take
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(nameOwnerPid(), uint(first.process.processId()), 15000);
        Program second({mediaPath(kToneMp3.name)});
        QVERIFY(second.process.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(windowNames(second.process), QStringList{mediaPath(kToneMp3.name)}, 15000);
        QCOMPARE(nameOwnerPid(), uint(first.process.processId()));
        // The bus still describes the first instance's file, not the one the second has just
        // opened.
        QCOMPARE(metadata().value("xesam:title").toString(), QStringLiteral("tone_stereo16.wav"));
        QCOMPARE(second.process.state(), QProcess::Running);
    }

    void noBusAtAll()
    {
        // Only the program gets the dead address. The test keeps its own bus connection, so
        // nameOwnerPid() can still ask whether the name was taken.
        Program p({mediaPath(kClipAvi.name)}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"});
        QVERIFY(p.process.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(windowNames(p.process), QStringList{mediaPath(kClipAvi.name)}, 15000);
        QCOMPARE(nameOwnerPid(), 0u);
        QCOMPARE(p.process.state(), QProcess::Running);
    }

private:
    QTemporaryDir dir_;
    // The file's path as it stands on disk, with the characters that a URI has to escape.
    QString escaped_;
};

QTEST_MAIN(ProgramTest)
#include "test_program.moc"
