// The file device's recording: a wave file is recorded into through the
// wave editor, and the edit it makes is played once its working copy is
// written, and saved.

#include "file_device.h"

#include "gst_names.h"

#include <QFile>

namespace sonarium::media {

DeviceError FileDevice::record(Notification n)
{
    if (!editor_.editable())
        return ErrorCode::CannotRecord;
    if (DeviceError e = settleSeeks())
        return e;
    if (DeviceError e = recover(); e && e.code != ErrorCode::AudioOutputLost)
        return e;
    if (mode_ == Mode::Recording) {
        pending_.replace(std::move(n));
        return {};
    }
    if (mode_ == Mode::Playing)
        stop();
    if (DeviceError e = settleEdit())
        return e;
    pausedRecording_ = false;
    std::int64_t start = 0;
    positionNs(start);
    beginRun();
    // An error of the capture comes across like the pipeline's own, tagged
    // with this recording's run.
    if (DeviceError e = editor_.startRecording(start, [this](GstMessage* m) { relay(m); }))
        return e;
    pending_.replace(std::move(n));
    mode_ = Mode::Recording;
    return {};
}

DeviceError FileDevice::finishRecording()
{
    mode_ = Mode::Stopped;
    beginRun();
    WaveEditor::Edit edit;
    // The working copy is finished beside the GUI thread; the device plays
    // it as soon as it is there, or when a request needs it first.
    const DeviceError e = editor_.finishRecording(edit, [this] {
        callOnGui([this] {
            // Nobody waits for this: a failure is said at the next request.
            const DeviceError settled = settleEdit();
            if (settled && settled.code != ErrorCode::AudioOutputLost)
                notice(settled);
        });
    });
    pending_.finish(e || edit.captureError ? NotifyResult::Failure : NotifyResult::Aborted);
    if (e)
        return e;
    editLength_ = edit.lengthNs;
    editPosition_ = edit.insertEndNs;
    if (edit.captureError)
        return {ErrorCode::RecordFailed, QStringLiteral("se ha conservado lo grabado hasta el fallo")};
    return {};
}

DeviceError FileDevice::settleEdit()
{
    if (!editor_.editPending() || !running())
        return {};
    QString path;
    if (DeviceError e = editor_.waitForEdit(path, kRequestTimeLimitMs))
        return e;
    const DeviceError played = playFile(path);
    if (played && played.code != ErrorCode::AudioOutputLost) {
        editor_.dropEdit();
        return played;
    }
    // Without a sound output the edit is kept all the same: it can be
    // saved, and it plays once the output is back.
    editor_.commitEdit();
    length_ = editor_.lengthNs();
    if (played) {
        holdFault(played, editPosition_);
        return played;
    }
    return seekNs(editPosition_);
}

DeviceError FileDevice::playFile(const QString& path)
{
    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    if (!uri)
        return ErrorCode::RecordFailed;
    beginRun();
    // After the output was lost the sinks must connect afresh.
    const bool outputLost = fault().code == ErrorCode::AudioOutputLost;
    setState(outputLost ? GST_STATE_NULL : GST_STATE_READY);
    g_object_set(pipeline(), gst_names::kPropUri, uri, nullptr);
    g_free(uri);
    atEnd_ = false;
    notePlaying(path);
    if (DeviceError e = outputBack())
        return e;
    setState(GST_STATE_PAUSED);
    return waitForRequest();
}

DeviceError FileDevice::save(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (DeviceError e = settleSeeks())
        return e;
    if (mode_ == Mode::Recording) {
        // A capture that failed part way is saved with what it got.
        if (DeviceError e = finishRecording(); e && !editor_.editPending())
            return e;
    }
    if (DeviceError e = settleEdit(); e && e.code != ErrorCode::AudioOutputLost)
        return e;
    return editor_.save(path);
}

}  // namespace sonarium::media
