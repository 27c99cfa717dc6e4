/*
 * Inserts a recording into a wave by capturing raw samples to one unnamed file and assembling the
 * edited wave in another. A first background copy writes the part before the insert while capture
 * runs; a second waits for it, then adds the insert and the remainder. The calls go
 * startRecording(), finishRecording(), waitForEdit(), then commitEdit() or dropEdit(). layout_ and
 * playing_ describe the old sound until commitEdit() swaps both. The background copies hold shared
 * pointers and values and read no editor members, so the editor can let go of them at any point.
 */
#include "wave_editor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>

namespace sonarium::media {

namespace {

// Whatever code a copying step failed with, the caller sees a failed recording; only the detail
// text is carried over.
DeviceError recordFailed(const DeviceError& e) { return {ErrorCode::RecordFailed, e.detail}; }

const QString kCannotWrite = QStringLiteral("no se puede escribir la copia de trabajo");

}  // namespace

WaveEditor::~WaveEditor() { abandon(); }

void WaveEditor::open(const QString& path, const WaveLayout& layout)
{
    playing_ = path;
    layout_ = layout;
    // The capture must deliver samples in exactly the file's own format, so a wave whose format
    // has no raw name can be played but not recorded into.
    editable_ = !layout_.rawFormat().isEmpty();
}

DeviceError WaveEditor::startRecording(std::int64_t atNs, std::function<void(GstMessage*)> onError)
{
    if (!editable_)
        return ErrorCode::CannotRecord;
    // Unnamed, so that a recording or an edit that dies with the process
    // leaves nothing in the temporary folder.
    auto capture = UnnamedFile::create(QDir::tempPath());
    auto edit = UnnamedFile::create(QDir::tempPath());
    if (!capture || !edit)
        return {ErrorCode::RecordFailed, QStringLiteral("no se puede crear el archivo temporal")};
    // The members below are replaced only once the capture runs, so a failed start leaves the
    // files and results of an earlier edit in place.
    if (DeviceError e = recorder_.start(layout_, capture->path(), std::move(onError)))
        return e;
    dropCopies();
    capture_ = std::move(capture);
    edit_ = std::move(edit);
    // Rounds the start down to a whole frame and caps it at the end of the samples. At 8000 Hz
    // with 2-byte blocks, 1000100000 ns gives 8000 frames, 16000 bytes, and so 1000000000 ns. Both
    // copies derive their byte offset from this value, which keeps them in agreement.
    recordStartNs_ = layout_.nsOf(layout_.bytesAt(atNs));
    // What comes before the insert is copied while the recording runs.
    prefixResult_ = std::make_shared<DeviceError>();
    prefix_ = WorkAway([source = playing_, target = edit_, layout = layout_, at = layout_.bytesAt(recordStartNs_),
                        result = prefixResult_] {
        QFile in(source);
        QFile out(target->path());
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            *result = {ErrorCode::RecordFailed, QStringLiteral("no se puede crear la copia de trabajo")};
        else
            *result = writeWavePrefix(in, layout, at, out);
    });
    // An empty DeviceError means success, so a prefix that never ran has to be marked as failed
    // for the second copy to see.
    if (!prefix_.started())
        *prefixResult_ = {ErrorCode::RecordFailed, QStringLiteral("no se puede crear la copia de trabajo")};
    return {};
}

DeviceError WaveEditor::finishRecording(Edit& out, std::function<void()> ready)
{
    out = {};
    // Ending the capture comes first because the size read below must be final. Its error is only
    // noted, so that samples already captured can still be inserted.
    out.captureError = recorder_.finish();
    if (!capture_ || !edit_)
        return {ErrorCode::RecordFailed, QStringLiteral("no hay grabación")};
    const qint64 captured = QFileInfo(capture_->path()).size();
    // Drops an incomplete last frame: with 4-byte blocks, 10 captured bytes count as 8. The max()
    // avoids a division by zero when no layout has been read.
    const qint64 inserted = captured - captured % std::max(layout_.blockAlign, 1);
    out.insertEndNs = recordStartNs_ + layout_.nsOf(inserted);
    out.lengthNs = layout_.nsOf(layout_.dataSize + inserted);
    // The rest is written beside the GUI thread, after the prefix.
    restResult_ = std::make_shared<CopyResult>();
    readyGate_ = std::make_shared<CallGate>(this);
    rest_ = WorkAway([prefix = prefix_, prefixResult = prefixResult_, source = playing_, capture = capture_,
                      target = edit_, layout = layout_, at = layout_.bytesAt(recordStartNs_), result = restResult_,
                      gate = readyGate_, ready = std::move(ready)] {
        // Both copies write to the same file, so this one starts only after the prefix has ended,
        // and reads its result only then.
        DeviceError e = prefix.waitFor(INT_MAX) ? *prefixResult : DeviceError(ErrorCode::RecordFailed);
        if (!e) {
            QFile in(source);
            QFile insert(capture->path());
            QFile out(target->path());
            // ReadWrite matters here: opening with WriteOnly alone would truncate the file and
            // lose the prefix.
            if (!in.open(QIODevice::ReadOnly) || !insert.open(QIODevice::ReadOnly) ||
                !out.open(QIODevice::ReadWrite))
                e = {ErrorCode::RecordFailed, kCannotWrite};
            else if (DeviceError written = writeWaveRest(in, layout, insert, at, out))
                e = written;
            else if (!out.flush())
                e = {ErrorCode::RecordFailed, kCannotWrite};
            // Closed before the file is read back, so that the layout handed to commitEdit() is
            // the one the finished file really has.
            out.close();
            if (!e)
                e = readWaveLayout(target->path(), result->layout);
        }
        // The result is stored before `ready` is called, since the listener may go straight on to
        // waitForEdit().
        result->error = e ? recordFailed(e) : e;
        if (ready)
            gate->pass<WaveEditor>([&ready](WaveEditor*) { ready(); });
    });
    // With no thread to report back, `ready` is called here on the caller's own thread, and
    // waitForEdit() then finds the error without waiting.
    if (!rest_.started()) {
        restResult_->error = {ErrorCode::RecordFailed, kCannotWrite};
        if (ready)
            ready();
    }
    return {};
}

DeviceError WaveEditor::waitForEdit(QString& path, int stallLimitMs)
{
    if (!editPending())
        return {ErrorCode::RecordFailed, QStringLiteral("no hay grabación")};
    // The copy may take long on a long file; it is only given up on when it
    // writes nothing for the whole limit.
    constexpr int kLookEveryMs = 100;
    qint64 written = -1;
    int stillFor = 0;
    // Progress is judged by the growth of the edit file. With a limit of 300 ms, the first look
    // only records the size, and three further looks without growth reach 300 and give up.
    while (rest_.started() && !rest_.waitFor(kLookEveryMs)) {
        const qint64 now = QFileInfo(edit_->path()).size();
        stillFor = now == written ? stillFor + kLookEveryMs : 0;
        written = now;
        if (stillFor >= stallLimitMs) {
            dropCopies();
            capture_.reset();
            edit_.reset();
            return {ErrorCode::FileNotResponding, playing_};
        }
    }
    // Error and layout are copied out first because dropCopies() releases restResult_. On success
    // edit_ stays, waiting for commitEdit() or dropEdit().
    const DeviceError e = restResult_->error;
    editLayout_ = restResult_->layout;
    dropCopies();
    capture_.reset();
    if (e) {
        edit_.reset();
        return e;
    }
    path = edit_->path();
    return {};
}

void WaveEditor::commitEdit()
{
    if (!edit_)
        return;
    layout_ = editLayout_;
    // The path has to be taken before edit_ is moved from, which leaves it null.
    playing_ = edit_->path();
    workingCopy_ = std::move(edit_);  // the previous copy goes now that nothing plays it
    unsaved_ = true;
}

void WaveEditor::dropEdit() { edit_.reset(); }

DeviceError WaveEditor::save(const QString& path)
{
    if (!unsaved_ || !workingCopy_)
        return {};  // nothing was recorded: the file stays as it is
    if (DeviceError e = replaceFileAtomically(workingCopy_->path(), path))
        return e;
    unsaved_ = false;
    return {};
}

void WaveEditor::dropCopies()
{
    // The gate is closed before the handles go, so that a copy still running cannot call `ready`
    // for an edit that was let go.
    if (readyGate_)
        readyGate_->close();
    readyGate_.reset();
    prefix_ = {};
    prefixResult_.reset();
    rest_ = {};
    restResult_.reset();
}

void WaveEditor::abandon()
{
    recorder_.finish();
    // Copies under way end by themselves; their files go with the last of
    // them.
    dropCopies();
    capture_.reset();
    edit_.reset();
}

}  // namespace sonarium::media
