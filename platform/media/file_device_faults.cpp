// The file device's faults met while running: an error of the pipeline,
// the sound output lost and brought up anew, the file cut short under it,
// and the way back to where the playback stood.

#include "file_device.h"

#include "file_errors.h"
#include "gst_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace sonarium::media {

void FileDevice::onFailure(GstMessage* error)
{
    if (mode_ == Mode::Recording) {
        // The capture failed: what it got so far goes into the working copy.
        if (isWriteError(error) &&
            noRoomFor(QDir::tempPath(), 64 * 1024, editor_.capturedBytes() + 64 * 1024))
            notice(ErrorCode::RecordNoSpace);
        // An input lost is a sound server gone: the output went with it.
        if (fromAudioInput(error) || fromAudioOutput(error)) {
            std::int64_t at = 0;
            positionNs(at);
            holdFault(ErrorCode::AudioOutputLost, at);
            setState(GST_STATE_NULL);
        }
        finishRecording();
        return;
    }
    // The rest of a capture that already ended says nothing new.
    if (fromAudioInput(error))
        return;
    if (fromAudioOutput(error))
        fail(ErrorCode::AudioOutputLost);
    else if (fileChanged())
        fail(ErrorCode::FileChanged);
    else
        fail();
}

void FileDevice::haltOnFault()
{
    // A sink of a lost server lets go of it at once: while any sink holds
    // the dead connection, new ones in this process would share it.
    setState(fault().code == ErrorCode::AudioOutputLost ? GST_STATE_NULL : GST_STATE_PAUSED);
}

DeviceError FileDevice::recover()
{
    if (DeviceError e = takeNotice())
        return e;
    if (fault().code != ErrorCode::AudioOutputLost)
        return fault();
    if (editor_.editPending())
        return {};  // the edit brings the pipeline up when it plays
    // An output that could not be brought up in time holds the pipeline:
    // the file has to be opened again.
    if (pipelineHeld())
        return fault();
    if (DeviceError e = outputBack())
        return e;
    // Down and up again: the sinks connect to the server as it is now.
    beginRun();
    setState(GST_STATE_NULL);
    setState(GST_STATE_PAUSED);
    if (waitForRequest()) {
        setState(GST_STATE_NULL);
        holdFault(ErrorCode::AudioOutputLost, faultAtNs());
        return fault();
    }
    return seekPipeline(std::clamp<std::int64_t>(faultAtNs(), 0, length_));
}

void FileDevice::restartOutput()
{
    // Where the playback was: the last position answered, or the picture
    // last shown when it is further on (nothing answered since a seek).
    const std::int64_t at = std::clamp<std::int64_t>(std::max(follower_.lastAnswer(), video_.pictureTime()), 0, length_);
    beginRun();
    // The picture stays as it is until the playback goes on: the start of
    // the film, shown on the way back up, is not part of it.
    video_.holdPicture(at);
    // All of it within the request's time limit: the old sink corks its
    // stream on the way down and the new one opens a stream on the way up,
    // and a sound server that stopped answering holds both. The output is
    // then lost, not waited for.
    const QDeadlineTimer deadline(kRequestTimeLimitMs);
    DeviceError e = changeStateWithin(GST_STATE_NULL, deadline, ErrorCode::AudioOutputLost, StateWait::CallOnly);
    if (!e) {
        // A new sound sink: the old one's clock keeps the time it jumped to.
        replaceSoundSink();
        e = bringOutputUpWithin(at, deadline);
    }
    if (e) {
        video_.releasePicture();
        holdFault(e, at);
        fail();
        return;
    }
    setState(GST_STATE_PLAYING);
    video_.releasePicture();
}

bool FileDevice::fileChanged() const
{
    QFile file(playingPath_);
    if (playingPath_.isEmpty() || !file.exists())
        return false;
    return !file.open(QIODevice::ReadOnly) || file.size() < playingSize_;
}

void FileDevice::notePlaying(const QString& path)
{
    playingPath_ = path;
    playingSize_ = QFileInfo(path).size();
}

}  // namespace sonarium::media
