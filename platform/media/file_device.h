#pragma once
// The device over a media file: wave audio, sequencer (MIDI) and digital
// video. It builds the pipeline for the file, finds its true length, and
// hands recording to the wave editor and drawing to the video area.

#include "content_type.h"
#include "pipeline_device.h"
#include "position_follower.h"
#include "run_within.h"
#include "time_format.h"
#include "video_area.h"
#include "wave_editor.h"

#include <QDeadlineTimer>
#include <cstdint>
#include <memory>
#include <optional>

namespace sonarium::media {

struct OpenRequest;

// A file's length read from its bytes away from the pipeline, while it
// prerolls.
struct LengthBeside {
    WorkAway work;
    std::shared_ptr<std::optional<std::int64_t>> length;
};

class FileDevice : public PipelineDevice {
public:
    static std::unique_ptr<MediaDevice> open(const OpenRequest& request, const ContentType& type, DeviceError& error);
    ~FileDevice() override;

    Capabilities capabilities() const override;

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
    bool frameCounts(std::uint64_t& drawn, std::uint64_t& dropped) const override;

protected:
    FileDevice(DeviceKind kind, const QString& path);

    DeviceError positionNs(std::int64_t& out) const override;
    DeviceError lengthNs(std::int64_t& out) const override;
    DeviceError seekNs(std::int64_t ns) override;
    DeviceError seekSoonNs(std::int64_t ns) override;
    Fraction frameRate() const override { return fps_; }

    void onStreamingMessage(GstMessage* message) override;
    void onEnd() override;
    void onFailure(GstMessage* error) override;
    void restartOutput() override;
    void haltOnFault() override;

private:
    // Lets go of the recording, the picture and the pipeline, in that order.
    void release();

    // The pipeline (file_device_build.cpp).
    DeviceError build(const OpenRequest& request, const ContentType& type);
    DeviceError buildPlaybin(const OpenRequest& request, bool mayHoldPicture);
    DeviceError buildSequencer(const OpenRequest& request);
    DeviceError preroll(int timeLimitMs);
    // Puts a new sound sink where the pipeline's is (in the NULL state).
    void replaceSoundSink();
    // fileLength: the length read from the file beside the preroll, if any.
    DeviceError readStreams(const QString& path, const ContentType& type, LengthBeside& fileLength,
                            const QDeadlineTimer& deadline);
    void readVideo();

    // Faults (file_device_faults.cpp). Before a request that needs the
    // pipeline: reports what a fault left to say, and brings the pipeline
    // up again on a sound server that came back.
    DeviceError recover();
    // The file that plays is shorter than it was, or can no longer be read
    // (a file deleted while open still reads to its end).
    bool fileChanged() const;
    void notePlaying(const QString& path);

    // Recording (file_device_recording.cpp).
    DeviceError finishRecording();
    // Plays the edited sound once its working copy is written.
    DeviceError settleEdit();
    DeviceError playFile(const QString& path);

    // The picture (file_device_video.cpp).
    DeviceError placeVideo();
    void refreshPicture();

    bool isPlaybin_ = false;
    bool atEnd_ = false;
    bool hasVideo_ = false;
    bool refitQueued_ = false;  // the picture is made again for its place soon
    Fraction fps_;
    std::int64_t length_ = 0;
    mutable PositionFollower follower_;
    VideoArea video_;
    WaveEditor editor_;
    bool pausedRecording_ = false;
    std::int64_t editLength_ = 0;    // while the edit is pending
    std::int64_t editPosition_ = 0;
    QString playingPath_;
    qint64 playingSize_ = -1;
};

}  // namespace sonarium::media
