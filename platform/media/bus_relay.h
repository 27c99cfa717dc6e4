#pragma once
// Bus messages on their way from GStreamer's threads to the GUI thread,
// each tagged with the run it belongs to. A run is one request that changes
// what the pipeline does (a play, a seek, a pause, a recording, a stop);
// a message that arrives after a newer run began is stale and is dropped,
// so a late end-of-stream can never stop the playback that followed it.

#include <QEvent>
#include <QObject>
#include <atomic>
#include <functional>
#include <gst/gst.h>

namespace sonarium::media {

// The event that carries one message across; it holds its own reference.
class RelayedMessage : public QEvent {
public:
    static QEvent::Type eventType();
    RelayedMessage(GstMessage* message, quint64 run);
    ~RelayedMessage() override;
    RelayedMessage(const RelayedMessage&) = delete;
    RelayedMessage& operator=(const RelayedMessage&) = delete;

    GstMessage* message() const { return message_; }
    quint64 run() const { return run_; }

private:
    GstMessage* message_;
    quint64 run_;
};

class BusRelay : public QObject {
public:
    using Handler = std::function<void(GstMessage*)>;
    // Lives on the thread that creates it; the handler runs there, only for
    // messages of the current run.
    explicit BusRelay(Handler handler);

    // Begins a new run: whatever is still on its way is stale from now on.
    void beginRun() { ++run_; }
    quint64 run() const { return run_.load(); }

    // Any thread: sends the message across, tagged with the current run.
    void post(GstMessage* message);
    // Any thread: sends across a message that belongs to no run (what the
    // medium says of itself, such as its tags): it is never stale.
    void postLasting(GstMessage* message);

protected:
    bool event(QEvent* e) override;

private:
    Handler handler_;
    std::atomic<quint64> run_{1};
};

}  // namespace sonarium::media
