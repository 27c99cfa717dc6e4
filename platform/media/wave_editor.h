#pragma once
// Editing a wave file by recording into it. What plays is the original
// file until something is recorded, then a working copy in a temporary
// file; the original is only written by save(), atomically.

#include "device_error.h"
#include "wave_file.h"
#include "wave_recorder.h"

#include <QString>
#include <QTemporaryFile>
#include <cstdint>
#include <functional>
#include <memory>

namespace sonarium::media {

class WaveEditor {
public:
    // Reads the file's layout; false when it is no wave we can edit.
    bool open(const QString& path);
    bool editable() const { return editable_; }
    // The sound that plays: the original or the working copy.
    const QString& playing() const { return playing_; }
    std::int64_t lengthNs() const { return layout_.nsOf(layout_.dataSize); }

    // Starts capturing the default input, to be inserted at a time. The
    // callback hears, on a streaming thread, of an error that ends the
    // capture early.
    DeviceError startRecording(std::int64_t atNs, std::function<void(GstMessage*)> onError);
    bool recording() const { return recorder_.running(); }
    std::int64_t recordStartNs() const { return recordStartNs_; }
    std::int64_t recordedNs() const { return layout_.nsOf(recorder_.bytes()); }

    // Ends the capture and writes the sound with what was captured inserted
    // to a new working copy, whose path and the time where the insert ends
    // come back. Whatever the capture's end, what reached the file is kept:
    // `captureError` says when the capture itself failed.
    struct Edit {
        QString path;
        std::int64_t insertEndNs = 0;
        DeviceError captureError;
    };
    DeviceError finishRecording(Edit& out);
    // The edit plays now: it becomes the working copy to save.
    void commitEdit();
    void dropEdit();

    bool unsaved() const { return unsaved_; }
    // Writes the working copy over path; nothing happens when nothing was
    // recorded.
    DeviceError save(const QString& path);
    // Stops a capture without keeping it (the device is closing).
    void abandon();

private:
    bool editable_ = false;
    WaveLayout layout_;
    QString playing_;
    std::unique_ptr<QTemporaryFile> workingCopy_;
    std::unique_ptr<QTemporaryFile> capture_;
    std::unique_ptr<QTemporaryFile> edit_;
    WaveLayout editLayout_;
    WaveRecorder recorder_;
    std::int64_t recordStartNs_ = 0;
    bool unsaved_ = false;
};

}  // namespace sonarium::media
