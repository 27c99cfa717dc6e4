#pragma once
// Captures the default audio input into a file of raw samples in a given
// format. Stopping sends end-of-stream and waits for it, so the last
// samples reach the file.

#include "device_error.h"

#include <QString>
#include <atomic>
#include <functional>
#include <gst/gst.h>

namespace sonarium::media {

struct WaveLayout;

class WaveRecorder {
public:
    WaveRecorder() = default;
    ~WaveRecorder();
    WaveRecorder(const WaveRecorder&) = delete;
    WaveRecorder& operator=(const WaveRecorder&) = delete;

    // Starts capturing, converted to the layout's sample format. onError
    // hears, on a streaming thread, of an error that ends the capture early;
    // what was captured up to it stays in the file.
    DeviceError start(const WaveLayout& format, const QString& rawPath,
                      std::function<void(GstMessage*)> onError = {});
    // Bytes captured so far.
    qint64 bytes() const { return bytes_.load(); }
    bool running() const { return pipeline_ != nullptr; }
    // Ends the capture with everything captured written out.
    DeviceError finish();

private:
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstBusSyncReply onSyncMessage(GstBus* bus, GstMessage* message, gpointer self);
    void drop();
    GstElement* pipeline_ = nullptr;
    std::atomic<qint64> bytes_{0};
    std::function<void(GstMessage*)> onError_;
};

// True when there is an audio input to record from.
bool audioInputAvailable();

}  // namespace sonarium::media
