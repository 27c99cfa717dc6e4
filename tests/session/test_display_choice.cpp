// The program started by a desktop whose environment names this or that
// display and platform: where an X display answers, its window opens there
// (even when QT_QPA_PLATFORM asks for Wayland, said in one Spanish line) with
// the video inside its panel; where none does, one Spanish line and status 1,
// never the toolkit's English abort.

#include "bus_values.h"
#include "desktop_names.h"
#include "test_media.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace sonarium::test;
namespace names = sonarium::desktop::names;

namespace {

const QString kService = QString::fromLatin1(names::kBusName);
const QString kNoDisplay = QStringLiteral("sonarium: no hay pantalla gráfica (DISPLAY no está definido)");

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Managed {
    qint64 pid;
    QString title;
};

// The windows a window manager has mapped (WM_STATE says Normal), by process
// and title. Read from the window tree: weston's X window manager keeps no
// list of its clients. A video drawn in a window of its own shows up here
// beside the main window.
QList<Managed> managedWindows()
{
    static const QRegularExpression line(QStringLiteral("^\\s+(0x[0-9a-f]+) \"([^\"]*)\""));
    static const QRegularExpression pidLine(QStringLiteral("_NET_WM_PID = (\\d+)"));
    QList<Managed> found;
    for (const QString& l : run("xwininfo", {"-root", "-tree"}).split('\n')) {
        const auto m = line.match(l);
        if (!m.hasMatch())
            continue;
        const QString props = run("xprop", {"-id", m.captured(1), "-notype", "WM_STATE", "_NET_WM_PID"});
        if (props.contains(QStringLiteral("window state: Normal")))
            found.append({pidLine.match(props).captured(1).toLongLong(), m.captured(2)});
    }
    return found;
}

QStringList windowNames(qint64 pid)
{
    QStringList names;
    for (const Managed& w : managedWindows())
        if (w.pid == pid)
            names << w.title;
    names.sort();
    return names;
}

QStringList allWindowTitles()
{
    QStringList titles;
    for (const Managed& w : managedWindows())
        titles << w.title;
    return titles;
}

// A display number nothing listens on.
QString silentDisplay()
{
    for (int n = 900;; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
}

bool quitThroughTheBus()
{
    QDBusInterface root(kService, QString::fromLatin1(names::kObjectPath), QString::fromLatin1(names::kRootInterface));
    return root.call(QStringLiteral("Quit")).type() == QDBusMessage::ReplyMessage;
}

uint nameOwnerPid()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus->isServiceRegistered(kService) ? bus->servicePid(kService).value() : 0;
}

}  // namespace

class DisplayChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // The session's own Wayland display where there is one, else a name
        // that leads nowhere: either way no Wayland window may be made.
        wayland_ = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? QStringLiteral("wayland-sin-servidor")
                                                                   : qEnvironmentVariable("WAYLAND_DISPLAY");
    }

    void choice_data()
    {
        // "-" leaves the variable out; "X" is the desktop's X display, "mudo"
        // one nobody answers on, "W" the Wayland display.
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("line");  // "X11", "sin pantalla", "muda" or empty
        QTest::newRow("X11 sin elegir") << "-" << "X" << "-" << true << "";
        QTest::newRow("sesión Wayland sin elegir") << "-" << "X" << "W" << true << "";
        QTest::newRow("xcb") << "xcb" << "X" << "W" << true << "";
        QTest::newRow("wayland") << "wayland" << "X" << "W" << true << "X11";
        QTest::newRow("wayland;xcb") << "wayland;xcb" << "X" << "W" << true << "X11";
        QTest::newRow("wayland sin WAYLAND_DISPLAY") << "wayland" << "X" << "-" << true << "X11";
        QTest::newRow("wayland sin X") << "wayland" << "-" << "W" << false << "sin pantalla";
        QTest::newRow("wayland;xcb sin X") << "wayland;xcb" << "-" << "W" << false << "sin pantalla";
        QTest::newRow("sesión Wayland sin X") << "-" << "-" << "W" << false << "sin pantalla";
        QTest::newRow("sin pantalla") << "-" << "-" << "-" << false << "sin pantalla";
        QTest::newRow("xcb sin X") << "xcb" << "-" << "-" << false << "sin pantalla";
        QTest::newRow("X que no responde") << "-" << "mudo" << "-" << false << "muda";
        QTest::newRow("wayland y X que no responde") << "wayland" << "mudo" << "W" << false << "muda";
    }

    void choice()
    {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(bool, window);
        QFETCH(QString, line);
        const QString silent = silentDisplay();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        auto set = [&env](const QString& name, const QString& value) {
            if (value == QLatin1String("-"))
                env.remove(name);
            else
                env.insert(name, value);
        };
        set("QT_QPA_PLATFORM", platform);
        set("DISPLAY", display == "X" ? env.value("DISPLAY") : display == "mudo" ? silent : display);
        set("WAYLAND_DISPLAY", wayland == "W" ? wayland_ : wayland);
        const QString film = mediaPath(kClipAvi.name);
        const QStringList before = allWindowTitles();

        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SONARIUM_PROGRAM), {film});
        QVERIFY(p.waitForStarted());
        if (window) {
            // The main window alone, titled with the film, and no window of
            // the video's own anywhere on the screen.
            QTRY_COMPARE_WITH_TIMEOUT(windowNames(p.processId()), QStringList{film}, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(nameOwnerPid(), uint(p.processId()), 10000);
            QStringList added = allWindowTitles();
            for (const QString& t : before)
                added.removeOne(t);
            QCOMPARE(added, QStringList{film});
            QVERIFY(quitThroughTheBus());
            QVERIFY(p.waitForFinished(15000));
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 0);
        } else {
            QVERIFY(p.waitForFinished(15000));
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 1);
        }
        const QStringList err = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        const QStringList ours = err.filter(QRegularExpression(QStringLiteral("^sonarium: ")));
        QVERIFY2(err.filter(QStringLiteral("Could not")).isEmpty(), qPrintable(err.join('\n')));
        if (line.isEmpty()) {
            QVERIFY2(ours.isEmpty(), qPrintable(ours.join('\n')));
        } else if (line == "X11") {
            QCOMPARE(ours, QStringList{QStringLiteral("sonarium: QT_QPA_PLATFORM pide Wayland, pero el vídeo solo se "
                                                      "dibuja dentro de la ventana en X11: se usa la pantalla %1 "
                                                      "(Xwayland)")
                                           .arg(env.value("DISPLAY"))});
        } else if (line == "sin pantalla") {
            QCOMPARE(err, QStringList{kNoDisplay});
        } else {
            QCOMPARE(err, QStringList{QStringLiteral("sonarium: no se puede abrir la pantalla gráfica %1").arg(silent)});
        }
    }

private:
    QString wayland_;
};

QTEST_MAIN(DisplayChoiceTest)
#include "test_display_choice.moc"
