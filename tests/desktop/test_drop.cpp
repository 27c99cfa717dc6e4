// Dropping on the main window through Qt's own drop path: the drag events
// go to the window's platform window, which finds the widget under the
// pointer as it does for a real drag. A local file opens as if chosen in
// "Abrir..."; several open the first; anything else is refused while it is
// dragged and changes nothing when dropped anyway.

#include "file_drop.h"
#include "program_test_main.h"
#include "test_media.h"
#include "window_driver.h"
#include "window_view.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWindow>

using namespace sonarium::test;
using sonarium::desktop::FileDrop;
using sonarium::ui::TfrmPrincipal;

namespace {

struct DragResult {
    bool acceptedOnEnter = false;
    bool acceptedOnMove = false;
    bool acceptedOnDrop = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// A drag that enters over `over`, moves within it and is dropped there.
DragResult dragAndDrop(TfrmPrincipal& w, QWidget* over, QMimeData* data)
{
    QWindow* window = w.windowHandle();
    const QPointF at = over->mapTo(&w, over->rect().center());
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    DragResult r;
    QDragEnterEvent enter(at.toPoint(), offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    r.acceptedOnEnter = enter.isAccepted();
    QDragMoveEvent move(at.toPoint() + QPoint(1, 0), offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    r.acceptedOnMove = move.isAccepted();
    r.action = move.dropAction();
    QDropEvent drop(at + QPointF(1, 0), offered, data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    r.acceptedOnDrop = drop.isAccepted();
    return r;
}

QMimeData* urls(const QList<QUrl>& list)
{
    auto* data = new QMimeData;
    data->setUrls(list);
    return data;
}

}  // namespace

class DropTest : public QObject {
    Q_OBJECT
private slots:
    void aFileOpensLikeTheMenu_data()
    {
        QTest::addColumn<QList<QUrl>>("dropped");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("over");  // the widget under the pointer
        const QString wave = mediaPath(kToneStereo16.name), avi = mediaPath(kClipAvi.name);
        QTest::newRow("wave on the status bar") << QList<QUrl>{QUrl::fromLocalFile(wave)} << wave << "BE";
        QTest::newRow("wave on the tool bar") << QList<QUrl>{QUrl::fromLocalFile(wave)} << wave << "ToolBar1";
        QTest::newRow("several, a video first")
            << QList<QUrl>{QUrl::fromLocalFile(avi), QUrl::fromLocalFile(wave)} << avi << "PB";
    }

    void aFileOpensLikeTheMenu()
    {
        QFETCH(QList<QUrl>, dropped);
        QFETCH(QString, opened);
        QFETCH(QString, over);
        MessageBoxWatch watch;
        WindowView expected;
        {
            auto w = startWindow();
            QVERIFY(openFromMenu(*w, opened));
            waitUntilSettled(*w);
            expected = viewOf(*w, watch);
        }
        auto w = startWindow();
        FileDrop drop(*w);
        std::unique_ptr<QMimeData> data(urls(dropped));
        const DragResult r = dragAndDrop(*w, w->findChild<QWidget*>(over), data.get());
        QVERIFY(r.acceptedOnEnter && r.acceptedOnMove && r.acceptedOnDrop);
        QCOMPARE(r.action, Qt::CopyAction);
        // The file opens once the drop is over.
        QVERIFY(!w->Control->IsOpen());
        QTRY_VERIFY_WITH_TIMEOUT(w->Control->IsOpen(), 10000);
        waitUntilSettled(*w);
        const WindowView got = viewOf(*w, watch);
        QVERIFY2(got == expected, qPrintable("drop: " + describe(got) + "\nmenu: " + describe(expected)));
        QCOMPARE(got.caption, opened);
    }

    void anythingElseIsRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("text") << 0;
        QTest::newRow("web address") << 1;
        QTest::newRow("a folder") << 2;
        QTest::newRow("web address before a file") << 3;
    }

    void anythingElseIsRefused()
    {
        QFETCH(int, kind);
        auto w = startWindow();
        FileDrop drop(*w);
        // Something is open already: a refused drop must leave it alone.
        QVERIFY(openFromMenu(*w, mediaPath(kToneMp3.name)));
        MessageBoxWatch watch;
        const WindowView before = viewOf(*w, watch);
        std::unique_ptr<QMimeData> data;
        switch (kind) {
        case 0:
            data = std::make_unique<QMimeData>();
            data->setText(mediaPath(kToneStereo16.name));
            break;
        case 1: data.reset(urls({QUrl("http://example.org/tono.wav")})); break;
        case 2: data.reset(urls({QUrl::fromLocalFile(mediaDir())})); break;
        case 3:
            data.reset(urls({QUrl("http://example.org/tono.wav"), QUrl::fromLocalFile(mediaPath(kToneStereo16.name))}));
            break;
        }
        const DragResult r = dragAndDrop(*w, w->BE, data.get());
        QVERIFY(!r.acceptedOnEnter);
        QVERIFY(!r.acceptedOnMove);
        QVERIFY(!r.acceptedOnDrop);
        QTest::qWait(200);
        QCOMPARE(viewOf(*w, watch), before);
        QCOMPARE(w->windowTitle(), mediaPath(kToneMp3.name));
    }
};

SONARIUM_PROGRAM_TEST_MAIN(DropTest)
#include "test_drop.moc"
