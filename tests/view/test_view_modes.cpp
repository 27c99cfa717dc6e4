// The view modes on the real main window in the test desktop: a solid-colour
// video opened through the window must fill the video panel whatever is shown
// or hidden around it; the check marks of both menus follow the commands; the
// window manager's own properties say whether the frame, full screen and
// "keep above" are really there; "Vídeo..." cancelled, with and without an
// open device.

#include "application.h"
#include "frm_principal.h"
#include "message_box_watch.h"
#include "program_test_main.h"
#include "test_media.h"
#include "window_driver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>

using namespace sonarium::ui;
using namespace sonarium::vcl;
using sonarium::test::MessageBoxWatch;
using sonarium::test::mediaPath;
namespace media = sonarium::test;

namespace {

constexpr int kWaitMs = 8000;
constexpr int kColourTolerance = 12;  // per channel; the encoders work in YUV
constexpr int kEdge = 2;              // pixels at the panel's edges left unchecked

// Runs a tool of the test desktop and returns what it printed.
QString tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString hexId(WId id) { return QStringLiteral("0x%1").arg(id, 0, 16); }

// The window manager's state atoms of a client window.
QStringList netWmState(WId id)
{
    const QString out = tool(QStringLiteral("xprop"), {QStringLiteral("-id"), hexId(id), QStringLiteral("_NET_WM_STATE")});
    QStringList atoms;
    const int eq = out.indexOf(QLatin1Char('='));
    if (eq < 0)
        return atoms;  // "not found": no state at all
    for (const QString& a : out.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        atoms << a.trimmed();
    return atoms;
}

// left, right, top, bottom of the frame the window manager put around it.
QList<int> frameExtents(WId id)
{
    const QString out =
        tool(QStringLiteral("xprop"), {QStringLiteral("-id"), hexId(id), QStringLiteral("_NET_FRAME_EXTENTS")});
    QList<int> values;
    const int eq = out.indexOf(QLatin1Char('='));
    if (eq >= 0)
        for (const QString& v : out.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            values << v.trimmed().toInt();
    return values;
}

// Where the X server has a window, in root coordinates.
QRect absoluteGeometry(WId id)
{
    const QString out = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), hexId(id)});
    auto field = [&](const char* name) {
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        const auto m = re.match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    if (out.isEmpty())
        return {};
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

bool isVideoColour(QRgb c)
{
    return std::abs(qRed(c) - media::kVideoColour.r) <= kColourTolerance &&
           std::abs(qGreen(c) - media::kVideoColour.g) <= kColourTolerance &&
           std::abs(qBlue(c) - media::kVideoColour.b) <= kColourTolerance;
}

TAction* commandNamed(const QString& name)
{
    const QHash<QString, TAction*> byName{
        {QStringLiteral("Controles"), frmPrincipal->ActVerControles},
        {QStringLiteral("Barra"), frmPrincipal->ActVerBarra},
        {QStringLiteral("Menú"), frmPrincipal->ActOcultarMenu},
        {QStringLiteral("Título"), frmPrincipal->ActVerBarraTitulo},
        {QStringLiteral("Encima"), frmPrincipal->ActSiempreEncima},
        {QStringLiteral("Completa"), frmPrincipal->ActPantallaCompleta},
    };
    return byName.value(name);
}

const QStringList kToggles{QStringLiteral("Controles"), QStringLiteral("Barra"),  QStringLiteral("Menú"),
                           QStringLiteral("Título"),    QStringLiteral("Encima"), QStringLiteral("Completa")};

// The entries of a command in a menu and its sub-menus.
QList<TMenuItem*> entriesOf(QWidget* menu, TAction* action)
{
    QList<TMenuItem*> found;
    for (TMenuItem* item : menu->findChildren<TMenuItem*>())
        if (item->Action() == action)
            found << item;
    return found;
}

// A picture of the video's colour inside a red frame of a tenth of its
// height: where the picture is cut or falls short, the frame shows it.
constexpr int kFramedWidth = 320, kFramedHeight = 240, kFrameLines = 24;

bool isFrameRed(QRgb c) { return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90; }

// How many pixels of red frame run inward from a point on the panel's edge.
int redRun(const QImage& shot, QPoint from, QPoint step, int limit)
{
    int run = 0;
    for (QPoint p = from; run < limit && shot.rect().contains(p) && isFrameRed(shot.pixel(p)); p += step)
        ++run;
    return run;
}

}  // namespace

class ViewModesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir copies_;
    int shot_ = 0;

    TfrmPrincipal* f() const { return frmPrincipal; }

    // Saves what the screen shows when SONARIUM_VIEW_SHOTS names a folder,
    // for a person to look at.
    void keepShot(const QImage& image)
    {
        const QString dir = qEnvironmentVariable("SONARIUM_VIEW_SHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QString name = QStringLiteral("%1_%2_%3.png")
                           .arg(QLatin1String(QTest::currentTestFunction()),
                                QString::fromUtf8(QTest::currentDataTag() ? QTest::currentDataTag() : ""))
                           .arg(++shot_);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("-"));
        image.save(QDir(dir).filePath(name));
    }

    // Answers the next file dialog as a user does: types the path and
    // presses Return, or cancels it when path is empty. Runs the command
    // with its shortcut; returns whether a dialog was seen.
    bool answerDialog(Qt::Key shortcut, const QString& path)
    {
        sonarium::test::DialogAnswer answer(path);
        key(shortcut);
        return answer.answered();
    }

    // A key as the user presses it on the active window.
    void key(Qt::Key k)
    {
        // The window manager gives the focus back some time after a frame
        // change re-maps the window.
        if (!QTest::qWaitForWindowActive(f(), kWaitMs))
            QFAIL("the main window is not active, so its shortcuts cannot work");
        QTest::keyClick(f(), k);
    }

    // One step of a user's session, by name: the shortcuts, the context
    // menu's entries for the commands without one, a resize through the
    // window manager, and opening a file through F7's dialog.
    void step(const QString& name, const QString& file)
    {
        static const QHash<QString, Qt::Key> keys{{QStringLiteral("F8"), Qt::Key_F8},
                                                  {QStringLiteral("F9"), Qt::Key_F9},
                                                  {QStringLiteral("F11"), Qt::Key_F11},
                                                  {QStringLiteral("F12"), Qt::Key_F12}};
        if (keys.contains(name)) {
            key(keys.value(name));
        } else if (name == QStringLiteral("Menú") || name == QStringLiteral("Título")) {
            const QList<TMenuItem*> entries = entriesOf(f()->PopupMenu1, commandNamed(name));
            QCOMPARE(entries.size(), 1);
            entries.first()->trigger();
        } else if (name == QStringLiteral("tamaño")) {
            const QSize before = f()->size();
            tool(QStringLiteral("xdotool"),
                 {QStringLiteral("windowsize"), QString::number(f()->winId()), QStringLiteral("700"),
                  QStringLiteral("500")});
            QTRY_VERIFY_WITH_TIMEOUT(f()->size() != before, kWaitMs);
        } else if (name == QLatin1String("abrir")) {
            QVERIFY(answerDialog(Qt::Key_F7, file));
            QVERIFY2(f()->Control->IsOpen(), qPrintable(f()->Control->ErrorMessage()));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + name));
        }
    }

    // The part of the client area the bands leave free: where the panel
    // belongs.
    QRect freeArea() const
    {
        const int top = f()->bb->isVisible() ? f()->bb->height() : 0;
        const int bottom = f()->PB->isVisible() ? f()->Client->height() - f()->PB->height() : f()->Client->height();
        return {0, top, f()->Client->width(), bottom - top};
    }

    // Empty when the screen shows the video's colour over the whole panel,
    // else what is wrong.
    QString videoFillsPantalla()
    {
        if (!f()->Pantalla->isVisible())
            return QStringLiteral("Pantalla is hidden");
        if (f()->Pantalla->geometry() != freeArea())
            return QStringLiteral("Pantalla at (%1,%2 %3x%4), the free area is (%5,%6 %7x%8)")
                .arg(f()->Pantalla->x()).arg(f()->Pantalla->y()).arg(f()->Pantalla->width())
                .arg(f()->Pantalla->height()).arg(freeArea().x()).arg(freeArea().y())
                .arg(freeArea().width()).arg(freeArea().height());
        const QRect panel = absoluteGeometry(f()->Pantalla->winId());
        if (panel.size() != f()->Pantalla->size())
            return QStringLiteral("the panel's X window is %1x%2").arg(panel.width()).arg(panel.height());
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
            QImage::Format_RGB32);
        const QRect inner = panel.adjusted(kEdge, kEdge, -kEdge, -kEdge) & shot.rect();
        if (inner.width() < 8 || inner.height() < 8)
            return QStringLiteral("the panel shows too little: %1x%2").arg(inner.width()).arg(inner.height());
        qint64 wrong = 0;
        QPoint first;
        QRgb firstColour = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            for (int x = inner.left(); x <= inner.right(); ++x) {
                if (isVideoColour(line[x]))
                    continue;
                if (wrong++ == 0) {
                    first = {x, y};
                    firstColour = line[x];
                }
            }
        }
        if (wrong == 0)
            return {};
        return QStringLiteral("%1 of %2 pixels of the panel at (%3,%4 %5x%6) are not the video's colour; "
                              "the first at (%7,%8) is #%9")
            .arg(wrong).arg(qint64(inner.width()) * inner.height())
            .arg(panel.x()).arg(panel.y()).arg(panel.width()).arg(panel.height())
            .arg(first.x()).arg(first.y()).arg(firstColour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    }

    void expectVideoFillsPantalla()
    {
        // The picture comes a moment after the layout: poll.
        QDeadlineTimer deadline(kWaitMs);
        QString why;
        while (!(why = videoFillsPantalla()).isEmpty() && !deadline.hasExpired())
            QTest::qWait(50);
        keepShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage());
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // Waits for a value to settle at what is wanted.
    template <typename Read, typename Want>
    void expectSettled(Read read, const Want& want)
    {
        QElapsedTimer clock;
        clock.start();
        while (read() != want && clock.elapsed() < kWaitMs)
            QTest::qWait(50);
        QCOMPARE(read(), want);
    }

    // What the window manager and the window show, by name.
    QStringList shownParts()
    {
        const WId id = f()->winId();
        const QStringList state = netWmState(id);
        const QList<int> extents = frameExtents(id);
        const QRect window = absoluteGeometry(id);
        QStringList shown;
        if (f()->PB->isVisible())
            shown << QStringLiteral("controles");
        if (f()->bb->isVisible())
            shown << QStringLiteral("barra");
        if (f()->BE->isVisible())
            shown << QStringLiteral("estado");
        if (f()->mnuMenu->isVisible() && f()->mnuMenu->height() > 0)
            shown << QStringLiteral("menú");
        if (extents.size() == 4 && extents[2] > 0)
            shown << QStringLiteral("título");
        if (state.contains(QStringLiteral("_NET_WM_STATE_ABOVE")))
            shown << QStringLiteral("encima");
        // Full screen as the window manager has it: its state, no frame, and
        // the whole screen.
        if (state.contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")) && extents == QList<int>{0, 0, 0, 0} &&
            window == QGuiApplication::primaryScreen()->geometry())
            shown << QStringLiteral("completa");
        return shown;
    }

    // The window's outer rectangle, frame included, from the X server and
    // the window manager.
    QRect outerRect()
    {
        const QRect client = absoluteGeometry(f()->winId());
        const QList<int> e = frameExtents(f()->winId());
        if (!client.isValid() || e.size() != 4)
            return {};
        return client.marginsAdded({e[0], e[2], e[1], e[3]});
    }

    // The outer rectangle once the window manager has done what the window
    // last asked of it: the X server's frame is where the window believes it
    // is. A resize just asked for shows as the old frame until the manager
    // has carried it out, however long that takes on a busy machine.
    QRect settledOuterRect()
    {
        expectSettled([this] { return outerRect(); }, f()->frameGeometry());
        return outerRect();
    }

    QStringList checkedCommands(QWidget* menu)
    {
        QStringList checked;
        for (const QString& name : kToggles) {
            const QList<TMenuItem*> entries = entriesOf(menu, commandNamed(name));
            if (entries.size() != 1)
                return {QStringLiteral("%1 entries of %2").arg(entries.size()).arg(name)};
            if (entries.first()->isChecked())
                checked << name;
        }
        return checked;
    }

private slots:
    void init()
    {
        new TfrmPrincipal();
        f()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f()));
        QVERIFY(QTest::qWaitForWindowActive(f(), kWaitMs));
        shot_ = 0;
    }

    void cleanup()
    {
        delete frmPrincipal;
        QVERIFY(!frmPrincipal);
    }

    void videoFillsThePanel_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("steps");
        const QString avi = QString::fromLatin1(media::kClipAvi.name);
        QTest::newRow("abierto") << avi << QStringList{"abrir"};
        QTest::newRow("mov") << QString::fromLatin1(media::kClipMov.name) << QStringList{"abrir"};
        QTest::newRow("sin sonido") << QString::fromLatin1(media::kClipSilentAvi.name) << QStringList{"abrir"};
        QTest::newRow("redimensionada") << avi << QStringList{"abrir", "tamaño"};
        QTest::newRow("F8") << avi << QStringList{"abrir", "F8"};
        QTest::newRow("F9") << avi << QStringList{"abrir", "F9"};
        QTest::newRow("F8 F9") << avi << QStringList{"abrir", "F8", "F9"};
        QTest::newRow("F8 F9 F8 F9") << avi << QStringList{"abrir", "F8", "F9", "F8", "F9"};
        QTest::newRow("Menú") << avi << QStringList{"abrir", "Menú"};
        QTest::newRow("Menú Menú") << avi << QStringList{"abrir", "Menú", "Menú"};
        QTest::newRow("Título") << avi << QStringList{"abrir", "Título"};
        QTest::newRow("Título Título") << avi << QStringList{"abrir", "Título", "Título"};
        QTest::newRow("Encima") << avi << QStringList{"abrir", "F12"};
        QTest::newRow("F11") << avi << QStringList{"abrir", "F11"};
        QTest::newRow("F11 F11") << avi << QStringList{"abrir", "F11", "F11"};
        QTest::newRow("F11 F8 F9") << avi << QStringList{"abrir", "F11", "F8", "F9"};
        QTest::newRow("Menú Título F11 F11") << avi << QStringList{"abrir", "Menú", "Título", "F11", "F11"};
        QTest::newRow("Encima F11 F11") << avi << QStringList{"abrir", "F12", "F11", "F11"};
        // Once the panel has been laid out, any video is drawn in it, not
        // only the extensions that prepare it at open.
        QTest::newRow("mpeg tras ajustar") << QStringLiteral("copia.mpeg") << QStringList{"tamaño", "abrir"};
        QTest::newRow("mkv tras ajustar") << QStringLiteral("copia.mkv") << QStringList{"F8", "F8", "tamaño", "abrir"};
    }

    // After each step the screen shows the video's colour over the whole
    // panel, and the panel over the whole free part of the client area.
    void videoFillsThePanel()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, steps);
        QString path;
        if (file.startsWith(QLatin1String("copia"))) {
            const QString source = file.endsWith(QLatin1String(".mpeg")) ? mediaPath(media::kClipMpg.name)
                                                                         : mediaPath(media::kClipAvi.name);
            path = copies_.filePath(file);
            QFile::remove(path);
            QVERIFY(QFile::copy(source, path));
        } else {
            path = mediaPath(file.toLatin1().constData());
        }
        MessageBoxWatch boxes;
        bool opened = false;
        for (const QString& s : steps) {
            step(s, path);
            if (QTest::currentTestFailed())
                return;
            opened = opened || s == QLatin1String("abrir");
            if (opened)
                expectVideoFillsPantalla();
            if (QTest::currentTestFailed()) {
                qWarning("after step %s", qPrintable(s));
                return;
            }
        }
        QCOMPARE(boxes.seen().size(), 0);
    }

    // Hiding and showing the menu bar refits a paused picture to the panel
    // as it is after the window has laid itself out again: the red frame
    // shows at every edge of the panel, as wide at the bottom as at the top
    // (no strip without picture, nothing cut off).
    void menuRefitsThePicture_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("Menú") << QStringList{"Menú"};
        QTest::newRow("Menú Menú") << QStringList{"Menú", "Menú"};
        QTest::newRow("F8 Menú") << QStringList{"F8", "Menú"};
        QTest::newRow("F8 Menú Menú") << QStringList{"F8", "Menú", "Menú"};
    }

    void menuRefitsThePicture()
    {
        QFETCH(QStringList, steps);
        const QString framed = copies_.filePath(QStringLiteral("enmarcado.avi"));
        if (!QFile::exists(framed)) {
            const QString caps = QStringLiteral("video/x-raw,width=%1,height=%2,framerate=25/1")
                                     .arg(kFramedWidth - 2 * kFrameLines * 4 / 3)
                                     .arg(kFramedHeight - 2 * kFrameLines);
            const QString colour = QStringLiteral("0xff%1%2%3")
                                       .arg(media::kVideoColour.r, 2, 16, QLatin1Char('0'))
                                       .arg(media::kVideoColour.g, 2, 16, QLatin1Char('0'))
                                       .arg(media::kVideoColour.b, 2, 16, QLatin1Char('0'));
            const QString side = QString::number(-kFrameLines * 4 / 3), top = QString::number(-kFrameLines);
            const QStringList pipeline{
                "-q", "videotestsrc", "num-buffers=50", "pattern=solid-color", "foreground-color=" + colour, "!",
                caps, "!", "videobox", "top=" + top, "bottom=" + top, "left=" + side, "right=" + side,
                "fill=red", "!", "videoconvert", "!", "avenc_mpeg4", "bitrate=4000000", "!", "avimux", "!",
                "filesink", "location=" + framed};
            QCOMPARE(QProcess::execute(QStringLiteral("gst-launch-1.0"), pipeline), 0);
        }
        MessageBoxWatch boxes;
        step(QStringLiteral("abrir"), framed);
        for (const QString& s : steps) {
            step(s, {});
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(f()->mnuMenu->isVisible(), steps.count(QStringLiteral("Menú")) % 2 == 0);
        // The picture comes a moment after the layout: poll.
        QDeadlineTimer deadline(kWaitMs);
        QString why;
        do {
            QTest::qWait(100);
            why.clear();
            if (f()->Pantalla->geometry() != freeArea()) {
                why = QStringLiteral("the panel does not fill the free area");
                continue;
            }
            const QRect panel = absoluteGeometry(f()->Pantalla->winId());
            const QImage shot =
                QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            const int limit = panel.height() / 3;
            const QPoint mid = panel.center();
            const int topRun = redRun(shot, {mid.x(), panel.top()}, {0, 1}, limit);
            const int bottomRun = redRun(shot, {mid.x(), panel.bottom()}, {0, -1}, limit);
            const int leftRun = redRun(shot, {panel.left(), mid.y()}, {1, 0}, limit);
            const int rightRun = redRun(shot, {panel.right(), mid.y()}, {-1, 0}, limit);
            // The frame's share of the picture's height, on the panel.
            const int expected = panel.height() * kFrameLines / kFramedHeight;
            const int slack = 3 + expected / 10;  // the encoder blurs the frame's inner edge
            const bool centre = isVideoColour(shot.pixel(mid));
            if (std::abs(topRun - expected) > slack || std::abs(bottomRun - expected) > slack ||
                std::abs(leftRun - rightRun) > slack || leftRun == 0 || !centre)
                why = QStringLiteral("panel %1x%2 at (%3,%4): red frame top %5, bottom %6, left %7, right %8 pixels, "
                                     "%9 wanted at top and bottom; centre %10")
                          .arg(panel.width()).arg(panel.height()).arg(panel.x()).arg(panel.y())
                          .arg(topRun).arg(bottomRun).arg(leftRun).arg(rightRun).arg(expected)
                          .arg(centre ? "right" : "wrong");
        } while (!why.isEmpty() && !deadline.hasExpired());
        keepShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(boxes.seen().size(), 0);
    }

    void checkMarksAndWindow_data()
    {
        // Commands: Controles, Barra (de herramientas), Menú, Título (Barra de
        // título), Encima (Siempre encima), Completa (Pantalla completa).
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"controles", "barra", "estado", "menú", "título"};
        QTest::newRow("al empezar") << QStringList{} << QStringList{"Controles", "Barra", "Menú"} << all;
        QTest::newRow("F8") << QStringList{"F8"} << QStringList{"Barra", "Menú"}
                            << QStringList{"barra", "menú", "título"};
        QTest::newRow("F8 F8") << QStringList{"F8", "F8"} << QStringList{"Controles", "Barra", "Menú"} << all;
        QTest::newRow("F9") << QStringList{"F9"} << QStringList{"Controles", "Menú"}
                            << QStringList{"controles", "estado", "menú", "título"};
        QTest::newRow("F9 F9") << QStringList{"F9", "F9"} << QStringList{"Controles", "Barra", "Menú"} << all;
        QTest::newRow("Menú") << QStringList{"Menú"} << QStringList{"Controles", "Barra"}
                              << QStringList{"controles", "barra", "estado", "título"};
        QTest::newRow("Menú Menú") << QStringList{"Menú", "Menú"} << QStringList{"Controles", "Barra", "Menú"} << all;
        QTest::newRow("Título") << QStringList{"Título"} << QStringList{"Controles", "Barra", "Menú", "Título"}
                                << QStringList{"controles", "barra", "estado", "menú"};
        QTest::newRow("Título Título") << QStringList{"Título", "Título"} << QStringList{"Controles", "Barra", "Menú"}
                                       << all;
        QTest::newRow("Encima") << QStringList{"F12"} << QStringList{"Controles", "Barra", "Menú", "Encima"}
                                << all + QStringList{"encima"};
        QTest::newRow("Encima Encima") << QStringList{"F12", "F12"} << QStringList{"Controles", "Barra", "Menú"} << all;
        QTest::newRow("F11") << QStringList{"F11"} << QStringList{"Menú", "Completa"} << QStringList{"completa"};
        QTest::newRow("F11 F11") << QStringList{"F11", "F11"} << QStringList{"Controles", "Barra", "Menú"} << all;
        // Inside full screen the bands come back; the status bar waits.
        QTest::newRow("F11 F8") << QStringList{"F11", "F8"} << QStringList{"Controles", "Menú", "Completa"}
                                << QStringList{"controles", "completa"};
        QTest::newRow("F11 F9") << QStringList{"F11", "F9"} << QStringList{"Barra", "Menú", "Completa"}
                                << QStringList{"barra", "completa"};
        // Controls hidden before full screen: the status bar inside them is
        // still hidden by full screen and waits when they come back.
        QTest::newRow("F8 F11 F8") << QStringList{"F8", "F11", "F8"} << QStringList{"Controles", "Menú", "Completa"}
                                   << QStringList{"controles", "completa"};
        QTest::newRow("F11 F8 F9 F11") << QStringList{"F11", "F8", "F9", "F11"}
                                       << QStringList{"Controles", "Barra", "Menú"} << all;
        // Leaving full screen shows everything again, hidden before or not.
        QTest::newRow("F8 F9 F11 F11") << QStringList{"F8", "F9", "F11", "F11"}
                                       << QStringList{"Controles", "Barra", "Menú"} << all;
        // The menu comes back but its command stays unchecked; its next run
        // attaches the attached menu and checks the command.
        QTest::newRow("Menú F11 F11") << QStringList{"Menú", "F11", "F11"} << QStringList{"Controles", "Barra"}
                                      << all;
        QTest::newRow("Menú F11 F11 Menú") << QStringList{"Menú", "F11", "F11", "Menú"}
                                           << QStringList{"Controles", "Barra", "Menú"} << all;
        // The title bar comes back and its command stays checked; its next run
        // unchecks it and keeps the frame.
        QTest::newRow("Título F11 F11") << QStringList{"Título", "F11", "F11"}
                                        << QStringList{"Controles", "Barra", "Menú", "Título"} << all;
        QTest::newRow("Título F11 F11 Título") << QStringList{"Título", "F11", "F11", "Título"}
                                               << QStringList{"Controles", "Barra", "Menú"} << all;
        // Full screen checks neither: a full-screen run from either state.
        QTest::newRow("Título F11") << QStringList{"Título", "F11"} << QStringList{"Menú", "Título", "Completa"}
                                    << QStringList{"completa"};
        // Keeping above survives full screen and frame changes.
        QTest::newRow("Encima F11") << QStringList{"F12", "F11"} << QStringList{"Menú", "Encima", "Completa"}
                                    << QStringList{"encima", "completa"};
        QTest::newRow("Encima F11 F11") << QStringList{"F12", "F11", "F11"}
                                        << QStringList{"Controles", "Barra", "Menú", "Encima"}
                                        << all + QStringList{"encima"};
        QTest::newRow("Encima Título Título") << QStringList{"F12", "Título", "Título"}
                                              << QStringList{"Controles", "Barra", "Menú", "Encima"}
                                              << all + QStringList{"encima"};
        QTest::newRow("F11 Encima F11") << QStringList{"F11", "F12", "F11"}
                                        << QStringList{"Controles", "Barra", "Menú", "Encima"}
                                        << all + QStringList{"encima"};
        QTest::newRow("Encima F11 Encima F11") << QStringList{"F12", "F11", "F12", "F11"}
                                               << QStringList{"Controles", "Barra", "Menú"} << all;
    }

    // The check marks of both menus and what the window manager shows.
    void checkMarksAndWindow()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, shown);
        MessageBoxWatch boxes;
        for (const QString& s : steps) {
            step(s, {});
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(checkedCommands(f()->mnuMenu), checked);
        QCOMPARE(checkedCommands(f()->PopupMenu1), checked);
        for (const QString& name : kToggles)
            QCOMPARE(commandNamed(name)->Checked(), checked.contains(name));
        // The window manager answers asynchronously.
        expectSettled([this] { return shownParts().join(QLatin1Char(' ')); }, shown.join(QLatin1Char(' ')));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(boxes.seen().size(), 0);
    }

    void windowComesBack_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QStringList>("steps");
        for (bool video : {false, true}) {
            const char* with = video ? "con vídeo" : "sin vídeo";
            QTest::addRow("%s: Título Título", with) << video << QStringList{"Título", "Título"};
            QTest::addRow("%s: F11 F11", with) << video << QStringList{"F11", "F11"};
            QTest::addRow("%s: Menú F11 F11", with) << video << QStringList{"Menú", "F11", "F11"};
            QTest::addRow("%s: Título F11 F11", with) << video << QStringList{"Título", "F11", "F11"};
            QTest::addRow("%s: Encima F11 F11", with) << video << QStringList{"F12", "F11", "F11"};
        }
    }

    // Hiding the frame keeps the window's outer rectangle, and leaving full
    // screen puts the window back where it was, frame included, as the X
    // server has it.
    void windowComesBack()
    {
        QFETCH(bool, video);
        QFETCH(QStringList, steps);
        MessageBoxWatch boxes;
        if (video)
            step(QStringLiteral("abrir"), mediaPath(media::kClipAvi.name));
        if (QTest::currentTestFailed())
            return;
        const QRect before = settledOuterRect();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(before.isValid());
        for (const QString& s : steps) {
            step(s, {});
            if (QTest::currentTestFailed())
                return;
            // Once the window manager has settled, the window is where it was.
            if (s == QStringLiteral("Título")) {
                expectSettled([this] { return outerRect(); }, before);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        expectSettled([this] { return outerRect(); }, before);
        if (QTest::currentTestFailed())
            return;
        if (video)
            expectVideoFillsPantalla();
        QCOMPARE(boxes.seen().size(), 0);
    }

    void videoCommandCancelled_data()
    {
        QTest::addColumn<bool>("openFirst");
        QTest::addColumn<bool>("fullScreenFirst");
        QTest::addColumn<QString>("error");
        QTest::newRow("sin dispositivo") << false << false << QStringLiteral("No hay dispositivos MCI abiertos");
        QTest::newRow("sin dispositivo en pantalla completa")
            << false << true << QStringLiteral("No hay dispositivos MCI abiertos");
        QTest::newRow("con dispositivo") << true << false << QString();
        QTest::newRow("con dispositivo en pantalla completa") << true << true << QString();
    }

    // Cancelling the dialog still switches full screen and plays what was
    // open; with nothing open the default error report says so.
    void videoCommandCancelled()
    {
        QFETCH(bool, openFirst);
        QFETCH(bool, fullScreenFirst);
        QFETCH(QString, error);
        MessageBoxWatch boxes;
        if (openFirst)
            step(QStringLiteral("abrir"), mediaPath(media::kClipAvi.name));
        if (fullScreenFirst)
            step(QStringLiteral("F11"), {});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(answerDialog(Qt::Key_F6, QString()));
        const bool fullScreen = !fullScreenFirst;
        QCOMPARE(f()->ActPantallaCompleta->Checked(), fullScreen);
        QTRY_COMPARE_WITH_TIMEOUT(shownParts().contains(QStringLiteral("completa")), fullScreen, kWaitMs);
        if (error.isEmpty()) {
            QCOMPARE(boxes.seen().size(), 0);
            QCOMPARE(f()->Control->Mode(), mpPlaying);
            expectVideoFillsPantalla();
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 1, kWaitMs);
            QCOMPARE(boxes.seen().first().title, QStringLiteral("Velmoraz - Sonarium"));
            QCOMPARE(boxes.seen().first().text, error);
            QVERIFY(!f()->Control->IsOpen());
        }
    }

    // "Vídeo..." with a file chosen opens it, fills the screen with it and
    // plays.
    void videoCommandPlaysFullScreen()
    {
        MessageBoxWatch boxes;
        QVERIFY(answerDialog(Qt::Key_F6, mediaPath(media::kClipAvi.name)));
        QVERIFY(f()->Control->IsOpen());
        QCOMPARE(f()->Control->Mode(), mpPlaying);
        QTRY_VERIFY_WITH_TIMEOUT(shownParts().contains(QStringLiteral("completa")), kWaitMs);
        expectVideoFillsPantalla();
        QCOMPARE(absoluteGeometry(f()->Pantalla->winId()), QGuiApplication::primaryScreen()->geometry());
        QCOMPARE(boxes.seen().size(), 0);
    }
};

SONARIUM_PROGRAM_TEST_MAIN(ViewModesTest)

#include "test_view_modes.moc"
