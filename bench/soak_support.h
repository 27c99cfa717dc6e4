#pragma once
// What every part of the soak shares: one random source, seeded so that a
// run can be told apart and tried again, and waiting with the event loop
// running (the window, its dialogs and the bus all live on this thread).

#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

namespace sonarium::soak {

inline QRandomGenerator& random()
{
    static QRandomGenerator generator;
    return generator;
}

inline int pick(int bound) { return static_cast<int>(random().bounded(bound)); }

inline void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace sonarium::soak
