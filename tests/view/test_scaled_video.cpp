// The video on a scaled screen, through the real main window: each run of
// this program has one scale (QT_SCALE_FACTOR, Xft.dpi or a screen of its
// own scale, set by CTest for the process), which SONARIUM_TEST_SCALE
// states. A solid-colour video opened and playing must cover the video
// panel's X window and nothing outside it, after the steps of a user's
// session; in full screen it covers the whole screen. The screen is read in
// its own pixels, as the X server has it.

#include "application.h"
#include "frm_principal.h"
#include "media_player.h"
#include "video_panel.h"
#include "message_box_watch.h"
#include "program_test_main.h"
#include "test_media.h"
#include "window_driver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <cstdlib>

using namespace sonarium::ui;
using namespace sonarium::vcl;
using sonarium::test::MessageBoxWatch;
namespace media = sonarium::test;

namespace {

constexpr int kWaitMs = 8000;
constexpr int kColourTolerance = 12;  // per channel; the encoder works in YUV
constexpr int kEdge = 2;              // device pixels at the panel's edges left unchecked
constexpr int kClipSeconds = 60;      // longer than any row: the video plays throughout

QString tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Where the X server has a window (xwininfo's arguments), in root
// coordinates and device pixels.
QRect xGeometry(const QStringList& which)
{
    const QString out = tool(QStringLiteral("xwininfo"), which);
    if (out.isEmpty())
        return {};
    auto field = [&](const char* name) {
        const auto m = QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name))).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

QRect absoluteGeometry(WId id) { return xGeometry({QStringLiteral("-id"), QStringLiteral("0x%1").arg(id, 0, 16)}); }

// The whole X screen in its own pixels.
QImage screenShot()
{
    QProcess p;
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    return QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

bool isVideoColour(QRgb c)
{
    return std::abs(qRed(c) - media::kVideoColour.r) <= kColourTolerance &&
           std::abs(qGreen(c) - media::kVideoColour.g) <= kColourTolerance &&
           std::abs(qBlue(c) - media::kVideoColour.b) <= kColourTolerance;
}

QString describe(const QRect& r) { return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

QScreen* screenNamed(const QString& name)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

}  // namespace

class ScaledVideoTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString clip_;
    qreal scale_ = 1;

    TfrmPrincipal* f() const { return frmPrincipal; }

    bool answerDialog(Qt::Key shortcut, const QString& path)
    {
        media::DialogAnswer answer(path);
        key(shortcut);
        return answer.answered();
    }

    void key(Qt::Key k)
    {
        if (!QTest::qWaitForWindowActive(f(), kWaitMs))
            QFAIL("the main window is not active, so its shortcuts cannot work");
        QTest::keyClick(f(), k);
    }

    // A step of a user's session: opening the clip with F7 and pressing
    // the bar's play button, or a shortcut.
    void step(const QString& name)
    {
        if (name == QLatin1String("abrir")) {
            QVERIFY(answerDialog(Qt::Key_F7, clip_));
            QVERIFY2(f()->Control->IsOpen(), qPrintable(f()->Control->ErrorMessage()));
            auto* play = f()->Control->findChild<QToolButton*>(QStringLiteral("Reproducir"));
            QVERIFY(play && play->isEnabled());
            QTest::mouseClick(play, Qt::LeftButton);
            QCOMPARE(f()->Control->Mode(), mpPlaying);
            return;
        }
        static const QHash<QString, Qt::Key> keys{
            {QStringLiteral("F8"), Qt::Key_F8}, {QStringLiteral("F9"), Qt::Key_F9},
            {QStringLiteral("F11"), Qt::Key_F11}, {QStringLiteral("F12"), Qt::Key_F12}};
        QVERIFY2(keys.contains(name), qPrintable(QStringLiteral("unknown step ") + name));
        key(keys.value(name));
    }

    // Where the panel should be on the X screen: its logical rectangle in
    // device pixels, from the corner of the screen the window is on.
    static QRect panelInDevicePixels(const QWidget* panel)
    {
        const qreal ratio = panel->devicePixelRatioF();
        const QPoint origin = panel->screen()->geometry().topLeft();
        const QPoint at = origin + QPointF((panel->mapToGlobal(QPoint(0, 0)) - origin) * ratio).toPoint();
        return {at, QSizeF(panel->size() * ratio).toSize()};
    }

    QString scaleName() const { return QString::number(scale_); }

    // The screen as the X server has it: at a fractional scale Qt's own
    // screen size is rounded, and times the scale it may miss by a pixel.
    QRect screenInDevicePixels() const { return xGeometry({QStringLiteral("-root")}); }

    // Empty when the screen shows the video's colour over the whole panel
    // and not around it, else what is wrong.
    // The panel and player are the main window's unless given.
    QString videoFillsPanel(QWidget* panelWidget, const TMediaPlayer* player)
    {
        const QRect panel = absoluteGeometry(panelWidget->winId());
        if (!panel.isValid())
            return QStringLiteral("the panel has no X window");
        const QRect wanted = panelInDevicePixels(panelWidget);
        // Qt rounds each of position and size by itself: a pixel either way.
        if (std::abs(panel.x() - wanted.x()) > 1 || std::abs(panel.y() - wanted.y()) > 1 ||
            std::abs(panel.width() - wanted.width()) > 1 || std::abs(panel.height() - wanted.height()) > 1)
            return QStringLiteral("the panel's X window is at %1, at this scale it belongs at %2")
                .arg(describe(panel), describe(wanted));
        const QImage shot = screenShot();
        if (shot.isNull())
            return QStringLiteral("no screenshot");
        const QRect inner = panel.adjusted(kEdge, kEdge, -kEdge, -kEdge) & shot.rect();
        if (inner.width() < 8 || inner.height() < 8)
            return QStringLiteral("the panel shows too little: %1").arg(describe(inner));
        qint64 wrong = 0;
        QPoint first, last;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            for (int x = inner.left(); x <= inner.right(); ++x) {
                if (isVideoColour(line[x]))
                    continue;
                if (wrong++ == 0)
                    first = {x, y};
                last = {x, y};
            }
        }
        if (wrong) {
            quint64 drawn = 0, dropped = 0;
            player->FrameCounts(drawn, dropped);
            return QStringLiteral("%1 of %2 pixels of the panel at %3 are not the video's colour, the first at "
                                  "(%4,%5) #%6, the last at (%7,%8); %9 frames drawn, %10 dropped; mode %11")
                .arg(wrong).arg(qint64(inner.width()) * inner.height()).arg(describe(panel))
                .arg(first.x()).arg(first.y()).arg(shot.pixel(first) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                .arg(last.x()).arg(last.y()).arg(drawn).arg(dropped).arg(player->Mode());
        }
        // Nothing of the picture past the panel: the lines just above and
        // below it and the columns beside it, where they are on the screen.
        const QRect around = panel.adjusted(-kEdge, -kEdge, kEdge, kEdge);
        QList<QPoint> outside;
        for (int x = around.left(); x <= around.right(); x += 3) {
            outside << QPoint(x, around.top()) << QPoint(x, around.bottom());
        }
        for (int y = around.top(); y <= around.bottom(); y += 3)
            outside << QPoint(around.left(), y) << QPoint(around.right(), y);
        for (QPoint p : outside)
            if (shot.rect().contains(p) && isVideoColour(shot.pixel(p)))
                return QStringLiteral("the video's colour at (%1,%2), outside the panel at %3")
                    .arg(p.x()).arg(p.y()).arg(describe(panel));
        return {};
    }

    void expectVideoFillsPanel(QWidget* panel = nullptr, const TMediaPlayer* player = nullptr)
    {
        panel = panel ? panel : f()->Pantalla;
        player = player ? player : f()->Control;
        // The picture comes a moment after the layout: poll.
        QDeadlineTimer deadline(kWaitMs);
        QString why;
        while (!(why = videoFillsPanel(panel, player)).isEmpty() && !deadline.hasExpired())
            QTest::qWait(100);
        // For a person to look at: the screen when it went wrong, in the
        // folder SONARIUM_VIEW_SHOTS names.
        if (!why.isEmpty() && qEnvironmentVariableIsSet("SONARIUM_VIEW_SHOTS")) {
            QString name = QStringLiteral("%1_%2.png").arg(QLatin1String(QTest::currentDataTag()), scaleName());
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("-"));
            const QDir dir(qEnvironmentVariable("SONARIUM_VIEW_SHOTS"));
            dir.mkpath(QStringLiteral("."));
            screenShot().save(dir.filePath(name));
        }
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        bool given = false;
        scale_ = qEnvironmentVariable("SONARIUM_TEST_SCALE").toDouble(&given);
        QVERIFY2(given && scale_ >= 1, "SONARIUM_TEST_SCALE must state the scale this run has");
        // A solid-colour film longer than any row, so that it still plays
        // at every check.
        clip_ = dir_.filePath(QStringLiteral("largo.avi"));
        const QString colour = QStringLiteral("0xff%1%2%3")
                                   .arg(media::kVideoColour.r, 2, 16, QLatin1Char('0'))
                                   .arg(media::kVideoColour.g, 2, 16, QLatin1Char('0'))
                                   .arg(media::kVideoColour.b, 2, 16, QLatin1Char('0'));
        const QStringList pipeline{"-q", "videotestsrc", QStringLiteral("num-buffers=%1").arg(kClipSeconds * 5),
                                   "pattern=solid-color", "foreground-color=" + colour, "!",
                                   "video/x-raw,width=320,height=240,framerate=5/1", "!", "videoconvert", "!",
                                   "avenc_mpeg4", "!", "avimux", "!", "filesink", "location=" + clip_};
        QCOMPARE(QProcess::execute(QStringLiteral("gst-launch-1.0"), pipeline), 0);
    }

    void init()
    {
        new TfrmPrincipal();
        f()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f()));
        QVERIFY(QTest::qWaitForWindowActive(f(), kWaitMs));
    }

    void cleanup()
    {
        delete frmPrincipal;
        QVERIFY(!frmPrincipal);
    }

    void videoFillsThePanel_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("abierto") << QStringList{"abrir"};
        QTest::newRow("F8") << QStringList{"abrir", "F8"};
        QTest::newRow("F8 F9") << QStringList{"abrir", "F8", "F9"};
        QTest::newRow("F11") << QStringList{"abrir", "F11"};
        QTest::newRow("F11 F11") << QStringList{"abrir", "F11", "F11"};
        QTest::newRow("F11 F8 F9") << QStringList{"abrir", "F11", "F8", "F9"};
        QTest::newRow("Encima F11 F11") << QStringList{"abrir", "F12", "F11", "F11"};
    }

    // The window has the scale the run was given, and after each step the
    // playing video covers exactly the panel, or the screen in full screen.
    void videoFillsThePanel()
    {
        QFETCH(QStringList, steps);
        QVERIFY2(std::abs(f()->devicePixelRatioF() - scale_) < 0.01,
                 qPrintable(QStringLiteral("the window's scale is %1, this run's is %2")
                                .arg(f()->devicePixelRatioF()).arg(scale_)));
        MessageBoxWatch boxes;
        QRect windowed;  // where the X server has the window before full screen
        for (const QString& s : steps) {
            const bool wasFullScreen = f()->ActPantallaCompleta->Checked();
            if (s == QLatin1String("F11") && !wasFullScreen)
                windowed = absoluteGeometry(f()->winId());
            step(s);
            if (QTest::currentTestFailed())
                return;
            expectVideoFillsPanel();
            if (QTest::currentTestFailed()) {
                qWarning("after step %s", qPrintable(s));
                return;
            }
            QCOMPARE(f()->Control->Mode(), mpPlaying);
            // Leaving full screen puts the window back where it was, in the
            // screen's pixels as in Qt's.
            if (wasFullScreen && !f()->ActPantallaCompleta->Checked())
                QTRY_COMPARE_WITH_TIMEOUT(absoluteGeometry(f()->winId()), windowed, kWaitMs);
            if (!f()->ActPantallaCompleta->Checked())
                continue;
            // The window manager answers a moment later.
            QTRY_COMPARE_WITH_TIMEOUT(absoluteGeometry(f()->winId()), screenInDevicePixels(), kWaitMs);
            expectVideoFillsPanel();
            if (!f()->PB->isVisible() && !f()->bb->isVisible()) {
                const QRect panel = absoluteGeometry(f()->Pantalla->winId());
                QVERIFY2(panel.contains(screenInDevicePixels()),
                         qPrintable(QStringLiteral("in full screen the panel is at %1, the screen %2")
                                        .arg(describe(panel), describe(screenInDevicePixels()))));
            }
        }
        QCOMPARE(boxes.seen().size(), 0);
    }

    // With two screens of different scales side by side (izq and der),
    // the playing video follows its window from one to the other and back
    // without being opened again.
    void followsAnotherScreen()
    {
        QScreen* left = screenNamed(QStringLiteral("izq"));
        QScreen* right = screenNamed(QStringLiteral("der"));
        QVERIFY2(left && right, "this run needs the screens izq and der (tests/view/scaled_desktop screens)");
        QVERIFY2(!qFuzzyCompare(left->devicePixelRatio(), right->devicePixelRatio()),
                 "the two screens must have different scales (QT_SCREEN_SCALE_FACTORS)");
        MessageBoxWatch boxes;
        step(QStringLiteral("abrir"));
        if (QTest::currentTestFailed())
            return;
        const auto* device = f()->Control;
        for (QScreen* to : {right, left, right}) {
            // Moved by the window manager as a user drags it: the X server
            // counts the screen's pixels, each screen from its own corner.
            const QPoint corner = to->geometry().topLeft();
            tool(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(f()->winId()),
                                             QString::number(corner.x()), QString::number(corner.y())});
            QTRY_COMPARE_WITH_TIMEOUT(f()->screen(), to, kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(std::abs(f()->Pantalla->devicePixelRatioF() - to->devicePixelRatio()) < 0.01,
                                     kWaitMs);
            expectVideoFillsPanel();
            if (QTest::currentTestFailed()) {
                qWarning("on screen %s", qPrintable(to->name()));
                return;
            }
            QVERIFY(device->IsOpen());
            QCOMPARE(device->Mode(), mpPlaying);
        }
        QCOMPARE(boxes.seen().size(), 0);
    }

    // The component by itself: a panel of a fixed size keeps its logical
    // size on the other screen and no one gives the player its rectangle
    // again; the player follows the new scale alone.
    void playerFollowsTheScale()
    {
        QScreen* left = screenNamed(QStringLiteral("izq"));
        QScreen* right = screenNamed(QStringLiteral("der"));
        QVERIFY2(left && right, "this run needs the screens izq and der (tests/view/scaled_desktop screens)");
        QVERIFY2(!qFuzzyCompare(left->devicePixelRatio(), right->devicePixelRatio()),
                 "the two screens must have different scales (QT_SCREEN_SCALE_FACTORS)");
        delete frmPrincipal;  // only the component here
        QWidget window;
        window.setWindowTitle(QStringLiteral("Componente"));
        window.resize(300, 260);
        auto* panel = new TVideoPanel(&window);
        panel->setGeometry(20, 20, 200, 150);
        panel->setFixedSize(200, 150);
        // Its bar is not needed, and left out it cannot be left behind
        // over the panel as the panel could (below).
        auto* player = new TMediaPlayer(&window);
        player->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        player->SetDisplay(panel);
        player->SetDisplayRect({0, 0, panel->width(), panel->height()});
        player->SetFileName(clip_);
        player->Open();
        player->Play();
        QCOMPARE(player->Mode(), mpPlaying);
        for (QScreen* to : {left, right, left}) {
            const QPoint corner = to->geometry().topLeft() + QPoint(10, 10);
            tool(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(window.winId()),
                                             QString::number(corner.x()), QString::number(corner.y())});
            QTRY_COMPARE_WITH_TIMEOUT(window.screen(), to, kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(std::abs(panel->devicePixelRatioF() - to->devicePixelRatio()) < 0.01, kWaitMs);
            QCOMPARE(panel->size(), QSize(200, 150));
            // Qt 6.4 keeps a window's size in device pixels on another
            // screen, and leaves a native child whose logical size did not
            // change at its old size in device pixels: the window is given
            // its size again, and the panel too. The player is not told.
            window.resize(300, 260);
            QTRY_COMPARE_WITH_TIMEOUT(window.size(), QSize(300, 260), kWaitMs);
            panel->setFixedSize(201, 150);
            panel->setFixedSize(200, 150);
            expectVideoFillsPanel(panel, player);
            if (QTest::currentTestFailed()) {
                qWarning("on screen %s", qPrintable(to->name()));
                return;
            }
        }
        QCOMPARE(player->Mode(), mpPlaying);
        player->Close();
    }
};

SONARIUM_PROGRAM_TEST_MAIN(ScaledVideoTest)

#include "test_scaled_video.moc"
