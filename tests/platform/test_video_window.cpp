// The child window the picture is drawn in, against the test desktop's X
// server: placed, moved, and made again when someone else destroyed it.

#include "video_window.h"

#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>

using namespace sonarium::media;

namespace {

struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
    bool operator==(const Geometry&) const = default;
};

// Read through a connection of the test's own, as another client sees it.
class Observer {
public:
    Observer() : c_(xcb_connect(nullptr, nullptr)) {}
    ~Observer() { xcb_disconnect(c_); }
    bool ok() const { return !xcb_connection_has_error(c_); }

    Geometry geometry(WindowHandle w)
    {
        Geometry g;
        xcb_get_geometry_reply_t* r = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, xcb_drawable_t(w)), nullptr);
        if (r) {
            g = {r->x, r->y, r->width, r->height};
            std::free(r);
        }
        return g;
    }
    void destroy(WindowHandle w)
    {
        xcb_destroy_window(c_, xcb_window_t(w));
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // a round trip
    }

private:
    xcb_connection_t* c_;
};

}  // namespace

class VideoWindowTest : public QObject {
    Q_OBJECT
private slots:
    void placesAndMoves()
    {
        QWidget panel;
        panel.setAttribute(Qt::WA_NativeWindow);
        panel.setGeometry(50, 50, 320, 240);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        Observer x;
        QVERIFY(x.ok());
        VideoWindow window;
        const WindowHandle first = window.place(panel.winId(), 0, 0, 320, 240);
        QVERIFY(first != 0);
        QCOMPARE(x.geometry(first), (Geometry{0, 0, 320, 240}));
        QCOMPARE(window.place(panel.winId(), 10, 20, 100, 50), first);
        QCOMPARE(x.geometry(first), (Geometry{10, 20, 100, 50}));
    }

    // The move of a window that is gone fails; a new one takes its place
    // at the asked geometry.
    void madeAgainWhenDestroyedElsewhere()
    {
        QWidget panel;
        panel.setAttribute(Qt::WA_NativeWindow);
        panel.setGeometry(50, 50, 320, 240);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        Observer x;
        VideoWindow window;
        const WindowHandle first = window.place(panel.winId(), 0, 0, 320, 240);
        QVERIFY(first != 0);
        for (int round = 0; round < 3; ++round) {
            const WindowHandle gone = window.id();
            x.destroy(gone);
            QCOMPARE(x.geometry(gone), Geometry{});
            const WindowHandle again = window.place(panel.winId(), 5, 6, 70, 80);
            QVERIFY(again != 0);
            QVERIFY(again != gone);
            QCOMPARE(x.geometry(again), (Geometry{5, 6, 70, 80}));
        }
    }

    void sizeOfAMissingWindow()
    {
        VideoWindow window;
        int w = 0, h = 0;
        QVERIFY(!window.sizeOf(0x7fffff, w, h));
        QVERIFY(!window.sizeOf(0, w, h));
    }
};

QTEST_MAIN(VideoWindowTest)
#include "test_video_window.moc"
