#pragma once
// What every part of the soak shares: one random source, seeded so that a
// run can be told apart and tried again, waiting with the event loop
// running (the window, its dialogs and the bus all live on this thread),
// and the trail of what was done last.

#include <QEventLoop>
#include <QRandomGenerator>
#include <QStringList>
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

// The last few actions, each noted before it runs, so that a message it
// shows says what led to it.
class Trail {
public:
    void add(const QString& action)
    {
        last_ << action;
        if (last_.size() > 6)
            last_.removeFirst();
    }
    QString text() const { return last_.join(QStringLiteral(" → ")); }

private:
    QStringList last_;
};

}  // namespace sonarium::soak
