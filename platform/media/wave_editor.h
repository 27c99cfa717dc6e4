#pragma once
// Editing a wave file by recording into it. What plays is the original
// file until something is recorded, then a working copy in a temporary
// file; the original is only written by save(), atomically.
//
// The working copy is written beside the GUI thread: what comes before the
// insert while the recording runs, the rest once it ends. Until the copy is
// ready the edit is pending; waitForEdit() waits for it, for as long as the
// copy goes on. A copy held in a read that never returns (the original on a
// server that went away) is given up on and left to end by itself: nothing
// waits for it, and its files go when it ends. The capture and the copies
// are files without a name, which go with the process however it ends.

#include "call_gate.h"
#include "device_error.h"
#include "run_within.h"
#include "unnamed_file.h"
#include "wave_file.h"
#include "wave_recorder.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace sonarium::media {

class WaveEditor {
public:
    WaveEditor() = default;
    ~WaveEditor();
    WaveEditor(const WaveEditor&) = delete;
    WaveEditor& operator=(const WaveEditor&) = delete;

    // The wave that plays and its layout, as read from it.
    void open(const QString& path, const WaveLayout& layout);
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
    qint64 capturedBytes() const { return recorder_.bytes(); }

    // Ends the capture and has the rest of the working copy written; `ready`
    // is called on the writing thread when it is done, unless the editor
    // was abandoned first. What reached the capture file is kept whatever
    // the capture's end: `captureError` says when the capture itself failed.
    struct Edit {
        std::int64_t insertEndNs = 0;  // where the insert ends in the edited sound
        std::int64_t lengthNs = 0;     // of the edited sound
        DeviceError captureError;
    };
    DeviceError finishRecording(Edit& out, std::function<void()> ready);
    bool editPending() const { return restResult_ != nullptr; }
    // Waits until the working copy is written; its path, or the failure. A
    // copy that writes nothing for STALL_LIMIT_MS is given up on: the
    // original does not answer (FileNotResponding), and the edit is dropped.
    DeviceError waitForEdit(QString& path, int stallLimitMs);
    // The edit plays now: it becomes the working copy to save.
    void commitEdit();
    void dropEdit();

    bool unsaved() const { return unsaved_; }
    // Writes the working copy over path; nothing happens when nothing was
    // recorded.
    DeviceError save(const QString& path);
    // Stops a capture and the writing without keeping them (closing).
    void abandon();

private:
    // What the copies say once they end, shared with them.
    struct CopyResult {
        DeviceError error;
        WaveLayout layout;  // of the edited sound
    };
    void dropCopies();

    bool editable_ = false;
    WaveLayout layout_;
    QString playing_;
    // Each goes when the last of its holders (the editor, a copy under way)
    // lets it go.
    std::shared_ptr<UnnamedFile> workingCopy_;
    std::shared_ptr<UnnamedFile> capture_;
    std::shared_ptr<UnnamedFile> edit_;
    WaveLayout editLayout_;
    WaveRecorder recorder_;
    std::int64_t recordStartNs_ = 0;
    bool unsaved_ = false;
    // Before the insert, written while recording.
    WorkAway prefix_;
    std::shared_ptr<DeviceError> prefixResult_;
    // The insert and what follows.
    WorkAway rest_;
    std::shared_ptr<CopyResult> restResult_;
    // The way to `ready`, closed when the editor lets the copy go.
    std::shared_ptr<CallGate> readyGate_;
};

}  // namespace sonarium::media
