#pragma once
// How often the main thread's event loop wakes from waiting: every wake-up
// of the program's own, whatever woke it (a timer, an event posted from
// another thread, the window system).

#include <QAbstractEventDispatcher>
#include <QObject>

namespace sonarium::bench {

class LoopWakes {
public:
    LoopWakes()
    {
        connection_ = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                       [this] { ++count_; });
    }
    ~LoopWakes() { QObject::disconnect(connection_); }
    LoopWakes(const LoopWakes&) = delete;
    LoopWakes& operator=(const LoopWakes&) = delete;

    long count() const { return count_; }

private:
    QMetaObject::Connection connection_;
    long count_ = 0;
};

}  // namespace sonarium::bench
