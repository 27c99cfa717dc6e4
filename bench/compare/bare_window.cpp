// The toolkit's own cost, for bench/run's memory rows: a plain window of
// the same toolkit, shown for three seconds and closed. What a sound file's
// player built on this toolkit spends before it plays anything.

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    window.show();
    QTimer::singleShot(3000, &app, &QApplication::quit);
    return app.exec();
}
