#pragma once
// A device over one GStreamer pipeline: the wave-audio, sequencer and
// digital-video devices. The wanted mode (what the user asked for) is kept
// apart from the pipeline's own state, which runs behind during prerolls
// and seeks.

#include "content_type.h"
#include "media_device.h"
#include "video_window.h"
#include "wave_file.h"
#include "wave_recorder.h"

#include <QTemporaryFile>

#include <QObject>
#include <QStringList>
#include <condition_variable>
#include <gst/gst.h>
#include <memory>
#include <mutex>

namespace sonarium::media {

struct OpenRequest;

class PipelineDevice : public MediaDevice {
public:
    static std::unique_ptr<MediaDevice> open(const OpenRequest& request, const ContentType& type, DeviceError& error);
    ~PipelineDevice() override;

    Capabilities capabilities() const override;
    Mode mode() const override { return mode_; }

    DeviceError play(Notification n) override;
    DeviceError pause() override;
    DeviceError resume(Notification n) override;
    DeviceError stop() override;
    DeviceError step(int frames) override;
    DeviceError record(Notification n) override;
    DeviceError save(const QString& path) override;
    DeviceError setDisplayWindow(WindowHandle window) override;
    DeviceError setDisplayRect(const DisplayRect& rect) override;
    void close() override;

protected:
    PipelineDevice(DeviceKind kind, const QString& path);

    DeviceError positionNs(std::int64_t& out) const override;
    DeviceError lengthNs(std::int64_t& out) const override;
    DeviceError seekNs(std::int64_t ns) override;
    Fraction frameRate() const override { return fps_; }

private:
    DeviceError build(const OpenRequest& request, const ContentType& type);
    DeviceError buildPlaybin(const QString& path);
    DeviceError buildSequencer(const QString& path);
    DeviceError preroll(int timeLimitMs);
    void readStreams(const QString& path, const ContentType& type);
    DeviceError waitForState(int timeLimitMs, bool prerolling = false);
    DeviceError applyVideoArea();
    void refreshPicture();
    void release();
    DeviceError finishRecording();
    DeviceError playFile(const QString& path);

    static GstBusSyncReply onSyncMessage(GstBus* bus, GstMessage* message, gpointer self);
    void onMessage(GstMessage* message);  // GUI thread
    DeviceError errorFrom(GstMessage* message) const;

    GstElement* pipeline_ = nullptr;
    GstElement* videoSink_ = nullptr;  // our own, when we chose it
    bool isPlaybin_ = false;
    std::unique_ptr<QObject> relay_;   // bus messages reach the GUI thread through it

    Mode mode_ = Mode::Stopped;
    bool atEnd_ = false;
    bool hasVideo_ = false;
    Fraction fps_;
    int videoWidth_ = 0;
    int videoHeight_ = 0;
    std::int64_t length_ = 0;
    WindowHandle window_ = 0;
    DisplayRect rect_;
    bool rectSet_ = false;
    VideoWindow videoWindow_;

    // Wave editing. What plays is the original file until something is
    // recorded, then a working copy in a temporary file; the original is
    // only written by save().
    bool editable_ = false;
    WaveLayout layout_;
    QString playing_;
    std::unique_ptr<QTemporaryFile> workingCopy_;
    std::unique_ptr<QTemporaryFile> capture_;
    WaveRecorder recorder_;
    std::int64_t recordStartNs_ = 0;
    bool unsaved_ = false;
    bool pausedRecording_ = false;
    WindowHandle drawnIn_ = 0;  // the window the sink was given

    // Filled on streaming threads, read by the waiting request.
    mutable std::mutex lock_;
    std::condition_variable stepped_;
    bool stepDone_ = false;
    GstMessage* firstError_ = nullptr;
    QStringList missing_;
};

}  // namespace sonarium::media
