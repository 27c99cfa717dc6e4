#pragma once
// The base of every device that owns a GStreamer pipeline (the file device,
// the CD device). It holds what they share: the pipeline and its bus, the
// one relay of bus messages to the GUI thread (tagged by run, see
// bus_relay.h), the one wait policy, the one error mapping, the one record
// of the request's error and the one of a fault met while running, pause,
// resume and teardown. A subclass builds its pipeline and says what the end
// of a run, a failure and a fault mean for it.
//
// The wanted mode (what the user asked for) is kept apart from the
// pipeline's own state, which runs behind during prerolls and seeks.

#include "bus_relay.h"
#include "call_gate.h"
#include "gst_errors.h"
#include "gst_setup.h"
#include "media_device.h"
#include "run_within.h"
#include "sound_sink_watch.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <gst/gst.h>
#include <memory>
#include <mutex>
#include <optional>

namespace sonarium::media {

class PipelineDevice : public MediaDevice {
public:
    ~PipelineDevice() override;

    Mode mode() const override { return mode_; }
    DeviceError pause() override;
    DeviceError resume(Notification n) override;
    void close() override;
    // From the tags the pipeline posts on its way (no second reading of
    // the file).
    QString title() const override;

    // The wait policy. A request that waits for the pipeline (pause, seek,
    // step, start) waits at most this long (a real drive may have to spin up
    // first); when the pipeline is still not
    // there it reports DeviceNotReady (the pipeline gets there on its own).
    // Opening waits for as long as the open request allows and reports
    // OpenTimeout.
    static constexpr int kRequestTimeLimitMs = 10000;
    // Taking a pipeline down waits at most this long.
    static constexpr int kTeardownTimeLimitMs = 2000;

    // Whether the sound has run out in the pipeline's sound sink since the
    // stream last began or was sought (see sound_sink_watch.h).
    bool soundRanOut() const { return soundSinks_.soundRanOut(); }

protected:
    PipelineDevice(DeviceKind kind, QString fileName, Medium medium = Medium::File);

    // Adopts a newly built pipeline (its floating reference included) and
    // listens to its bus.
    void adopt(GstElement* pipeline);
    GstElement* pipeline() const { return pipeline_; }
    bool running() const { return pipeline_ != nullptr; }
    // Detaches from the pipeline's threads, stops them and drops the
    // pipeline; a pipeline that does not stop within the teardown's limit
    // is left to end by itself. Messages still on their way are stale.
    void teardown();

    // Every request that changes what the pipeline does begins a new run.
    void beginRun();
    quint64 currentRun() const;
    // Sends a message from another pipeline of the device (a recorder)
    // across with the current run.
    void relay(GstMessage* message);
    // Any thread: runs fn on the GUI thread later, unless the device is
    // gone by then.
    void callOnGui(std::function<void()> fn) const;

    // Whether the playing pipeline's clock has left the stream's time. The
    // sound server's stream clock can jump to a time centuries away as a
    // stream starts again after a pause or a moment in which the server
    // stood still (its time smoothing overflows), and it keeps that time for
    // as long as the stream lives: the position then reads as the start of
    // the stream or its end, and the sound output drops what it is given.
    // Taken as lost: a clock that went ahead more than a minute further than
    // the time that passed, a clock first seen ahead of the time since the
    // system started, and a running time more than a minute outside the
    // medium's span (no stream runs longer than its medium).
    bool clockLost() const;
    // Any thread: once per run, has the GUI thread bring the sound output
    // up anew (restartOutput) if the device still plays then.
    void restartWhenClockLost() const;
    // GUI thread: takes the pipeline down to let go of the sound server's
    // stream, and plays on from the last position answered.
    virtual void restartOutput() = 0;

    DeviceError waitForPreroll(int timeLimitMs);
    DeviceError waitForRequest(qint64 timeLimitMs = kRequestTimeLimitMs);
    // How far changeStateWithin waits, and what a state not reached in time
    // means.
    enum class StateWait {
        // Only the change's call is waited for.
        CallOnly,
        // Not there in time gives DeviceNotReady: the pipeline gets there on
        // its own.
        ThereOrNotReady,
        // Not there in time gives the change's STUCK, and holds the pipeline:
        // what keeps it from getting there (a sound sink's stream waiting
        // for a server that does not answer) would hold its teardown too.
        ThereOrStuck,
    };
    // Brings the pipeline to STATE, made away from the caller and waited for
    // until DEADLINE in all: a sound sink opens or corks its stream on the
    // way, and a sound server that stopped answering holds that for as long
    // as it stands still. A change whose call does not return in time holds
    // the pipeline (see seekPipeline), and gives STUCK.
    DeviceError changeStateWithin(GstState state, const QDeadlineTimer& deadline, const DeviceError& stuck,
                                  StateWait wait);
    // Brings a pipeline just built, or taken down, up to paused at NS for a
    // sound output brought up anew, within DEADLINE in all. The medium
    // played a moment ago: whatever keeps the pipeline from getting there
    // in time is the new sound output, which is lost (AudioOutputLost), and
    // the pipeline is held, left to end by itself.
    DeviceError bringOutputUpWithin(std::int64_t ns, const QDeadlineTimer& deadline);
    // A flushing, accurate seek on the pipeline, waited for: the seek's call
    // and the pipeline's getting there each for the request's time limit,
    // or both until DEADLINE when given. A seek that does not return in time
    // (a streaming thread held in a read) holds the pipeline: the device
    // fails with a fault that says the medium does not answer.
    DeviceError seekPipeline(std::int64_t ns, const QDeadlineTimer* deadline = nullptr);
    // Sets the pipeline playing for a play or resume request.
    DeviceError startPlaying(Notification n);

    // A seek the caller does not wait for (pipeline_seek_ahead.cpp): the
    // same flushing, accurate seek, sent away and waited for away from the
    // GUI thread. While one is under way only the last position asked for
    // is kept, and it is sent once the one before it has landed, so a run
    // of seeks (a thumb dragged) costs the caller nothing and ends where
    // the last one asked.
    DeviceError seekPipelineSoon(std::int64_t ns);
    // Whether a seek sent away has not landed yet, and where the last one
    // asked for goes: the position until it has.
    bool seekingAhead() const { return ahead_.flying; }
    std::int64_t seekAheadTo() const { return ahead_.kept.value_or(ahead_.to); }
    // Before any other request: waits for the seek under way (within the
    // request's limit) and sends the one kept, waited for, unless the
    // request moves the device itself.
    DeviceError settleSeeks(bool sendKept = true);
    // Before the pipeline goes: waits for the seek under way, within the
    // teardown's limit, and forgets the one kept.
    void dropSeeks();

    // Whether the pipeline has posted its end in the current run (it may
    // not have reached the GUI thread yet).
    bool endPosted() const { return endRun_.load() == relay_->run(); }

    // The request's error: the first error the pipeline posted in the
    // current run, mapped; None when there was none.
    DeviceError currentError() const;
    // The formats that need plugins we do not have, as reported so far.
    QStringList missingFormats() const;

    // The pipeline's sound sinks queue more and wake less (see
    // sound_sink_watch.h), and an end they fail to announce is made here
    // once the sound has run out, what they held has played and the
    // position stands still. Call after adopt().
    void watchSoundSinks();

    // Streaming thread: a message of the pipeline, before it is relayed.
    virtual void onStreamingMessage(GstMessage*) {}
    // GUI thread, current run only: the end of the stream while playing.
    virtual void onEnd() = 0;
    // GUI thread, current run only: an error.
    virtual void onFailure(GstMessage* error) = 0;

    // Faults met while running. A fault stops the device where it stands,
    // the request under way ends with a failure, and the requests after it
    // answer with the fault until the device clears it; None when there is
    // none. A notice is said once, at the next request.
    const DeviceError& fault() const { return fault_.error; }
    // Where the fault stopped the playback, and where it goes on from.
    std::int64_t faultAtNs() const { return fault_.atNs; }
    // Stops the device on a failure of the running request: FAULT, when
    // there is one, is held at the position the playback stands at, and the
    // device halts its pipeline (haltOnFault).
    void fail(const DeviceError& fault = {});
    // Holds a fault for a device that already stands.
    void holdFault(const DeviceError& fault, std::int64_t atNs);
    void clearFault() { fault_.error = {}; }
    // Whether a request that never returned holds the pipeline: it can
    // never be used again, only left to end by itself.
    bool pipelineHeld() const { return fault_.pipelineHeld; }
    // Keeps E to be said at the next request, unless a notice already waits.
    void notice(const DeviceError& e);
    DeviceError takeNotice();
    // AudioOutputLost while the sound output is still not usable; clears
    // the fault once it is (the next pipeline brought up reaches it).
    DeviceError outputBack();
    // What the device does with its pipeline when a fault stops it; a
    // pipeline that a seek holds keeps its state whatever is asked of it.
    virtual void haltOnFault() = 0;

    // Sets the pipeline's state. A seek that never returned holds the
    // pipeline's state lock, and nothing may set its state again: then it
    // does nothing and fails.
    GstStateChangeReturn setState(GstState state);
    // Why the pipeline failed to change its state: the fault that holds it,
    // the run's error, or PlaybackFailed.
    DeviceError stateChangeError() const;

    // Mutable: finding a new disc while reading its contents readies the
    // CD device.
    mutable Mode mode_ = Mode::Stopped;

private:
    static GstBusSyncReply onSyncMessage(GstBus* bus, GstMessage* message, gpointer gate);
    void onSync(GstMessage* message);
    void noteTitle(GstMessage* message);
    void onRelayed(GstMessage* message);
    // GUI thread: the sound ran out in a sound sink during run; if the run
    // is still playing once the sink has had time to play out, and the
    // position stands still, the end is taken as come.
    void guardEnd(quint64 run);
    void checkEnd(quint64 run, std::int64_t lastPositionNs);

    // The seek sent away, the position it goes to, and the last one asked
    // for meanwhile.
    struct SeekAhead {
        WorkAway away;
        bool flying = false;
        std::int64_t to = 0;
        std::optional<std::int64_t> kept;
        quint64 sent = 0;  // which sending; a landing of an older one is stale
        // Set once the seek call has returned: a seek away whose call has
        // not returned in time holds the pipeline.
        std::shared_ptr<std::atomic<bool>> returned;
    };
    SeekAhead ahead_;
    DeviceError sendAhead(std::int64_t ns);
    void landed(quint64 sent);
    // Waits for the seek under way; false when it did not end in time.
    bool awaitAhead(int timeLimitMs);

    GstElement* pipeline_ = nullptr;
    std::shared_ptr<CallGate> gate_;  // the bus handler's way in
    std::unique_ptr<BusRelay> relay_;
    SoundSinkWatch soundSinks_;
    Medium medium_;

    // What a seek that never returned says: the file, or the disc, does
    // not answer.
    DeviceError notResponding() const;

    struct Fault {
        DeviceError error;
        DeviceError notice;
        std::int64_t atNs = 0;
        // A seek that never returned holds the pipeline: nothing sets its
        // state again, and teardown leaves it to end by itself.
        bool pipelineHeld = false;
    };
    Fault fault_;

    // Filled on streaming threads; only copied under the lock.
    mutable std::mutex lock_;
    // The request's error: the first error the pipeline posted in the
    // current run.
    struct RunError {
        GstMessage* message = nullptr;
        quint64 run = 0;
    };
    RunError runError_;
    std::atomic<quint64> endRun_{0};
    mutable std::atomic<quint64> restartRun_{0};
    // The pipeline clock's last reading (GUI thread), to tell a jump.
    struct ClockSeen {
        const GstClock* clock = nullptr;
        GstClockTime at = 0;
        std::int64_t monotonicAt = 0;
        bool lost = false;
        bool rebase = false;  // the next reading is only taken note of
    };
    mutable ClockSeen clockSeen_;
    QStringList missing_;
    QString title_;
};

}  // namespace sonarium::media
