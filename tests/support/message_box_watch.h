#pragma once
// Catches modal message boxes in tests without blocking: while a watch
// exists, every message box that appears is read (title, text) at once,
// and closed with its OK button once it is the active window, from a timer
// that also runs inside the box's own event loop.

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

namespace sonarium::test {

class MessageBoxWatch : public QObject {
    Q_OBJECT
public:
    struct Seen {
        QString title;
        QString text;
    };

    MessageBoxWatch();
    const QList<Seen>& seen() const { return seen_; }
    void clear() { seen_.clear(); }

private:
    void look();

    QTimer timer_;
    QList<Seen> seen_;
};

}  // namespace sonarium::test
