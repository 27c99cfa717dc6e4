#pragma once
// The sound sinks of a file's pipeline: each one, however deep in the
// pipeline and whenever it is made, is given the file playback's buffer and
// period, and is watched for the stream's end reaching it.
//
// A file is read ahead at will, so its sink can keep more sound queued and
// be woken less often than a live source's. Such a sink does not always
// announce the end: when the stream runs dry, the sound server's clock can
// stop just short of the last sample and the sink's wait for it never
// returns. The owner therefore learns when the sound has run out in a sink,
// and can end the playback itself once the queued sound has had time to
// play.
//
// The sound runs out in a sink either with the stream's end, or, in a film
// whose picture goes on after its sound, with the end of the sound's stream
// group: the sink then only gets gaps until the picture ends too. The
// picture is timed by the sound output's clock, and with no sound left to
// play that clock can stand still for good (after a seek into the part with
// no sound): the picture then never reaches its end either.

#include "call_gate.h"

#include <atomic>
#include <functional>
#include <memory>
#include <gst/gst.h>

namespace sonarium::media {

class SoundSinkWatch {
public:
    // Sound kept queued, and how often the sink is woken to refill it.
    static constexpr gint64 kBufferUs = 500'000;
    static constexpr gint64 kPeriodUs = 100'000;

    SoundSinkWatch() = default;
    ~SoundSinkWatch() { detach(); }
    SoundSinkWatch(const SoundSinkWatch&) = delete;
    SoundSinkWatch& operator=(const SoundSinkWatch&) = delete;

    // Watches the sinks of pipeline. ranOut runs on a streaming thread each
    // time the sound runs out in a sound sink that still had some.
    void attach(GstElement* pipeline, std::function<void()> ranOut);
    // Nothing more is heard from the pipeline, which may outlive the watch
    // from then on.
    void detach();

    // True from the moment the sound ran out in a sink until the stream is
    // flushed (a seek) or begins anew.
    bool soundRanOut() const { return ranOut_.load(); }

    // How long after the end reached it a sink has surely played what it
    // had queued.
    static constexpr int kPlayOutMs = static_cast<int>(kBufferUs / 1000) + 500;

private:
    static void onElementAdded(GstBin* bin, GstBin* sub, GstElement* element, gpointer gate);
    static GstPadProbeReturn onEvent(GstPad* pad, GstPadProbeInfo* info, gpointer gate);
    void tune(GstElement* element);
    void seen(GstEventType type);

    std::shared_ptr<CallGate> gate_;
    std::function<void()> onRanOut_;
    std::atomic<bool> ranOut_{false};
};

}  // namespace sonarium::media
