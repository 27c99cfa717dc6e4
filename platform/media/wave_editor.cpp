#include "wave_editor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sonarium::media {

namespace {

QString tempPattern(const char* name) { return QDir::temp().filePath(QString::fromLatin1(name)); }

DeviceError recordFailed(const DeviceError& e) { return {ErrorCode::RecordFailed, e.detail}; }

}  // namespace

WaveEditor::~WaveEditor() { abandon(); }

void WaveEditor::open(const QString& path, const WaveLayout& layout)
{
    playing_ = path;
    layout_ = layout;
    editable_ = !layout_.rawFormat().isEmpty();
}

DeviceError WaveEditor::startRecording(std::int64_t atNs, std::function<void(GstMessage*)> onError)
{
    if (!editable_)
        return ErrorCode::CannotRecord;
    auto capture = std::make_unique<QTemporaryFile>(tempPattern("sonarium-grabacion-XXXXXX.raw"));
    auto edit = std::make_unique<QTemporaryFile>(tempPattern("sonarium-edicion-XXXXXX.wav"));
    if (!capture->open() || !edit->open())
        return {ErrorCode::RecordFailed, QStringLiteral("no se puede crear el archivo temporal")};
    capture->close();
    edit->close();
    if (DeviceError e = recorder_.start(layout_, capture->fileName(), std::move(onError)))
        return e;
    capture_ = std::move(capture);
    edit_ = std::move(edit);
    recordStartNs_ = layout_.nsOf(layout_.bytesAt(atNs));
    // What comes before the insert is copied while the recording runs.
    prefix_ = std::async(std::launch::async, [source = playing_, target = edit_->fileName(), layout = layout_,
                                              at = layout_.bytesAt(recordStartNs_)]() -> DeviceError {
        QFile in(source);
        QFile out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return {ErrorCode::RecordFailed, QStringLiteral("no se puede crear la copia de trabajo")};
        return writeWavePrefix(in, layout, at, out);
    });
    return {};
}

DeviceError WaveEditor::finishRecording(Edit& out, std::function<void()> ready)
{
    out = {};
    out.captureError = recorder_.finish();
    if (!capture_ || !edit_)
        return {ErrorCode::RecordFailed, QStringLiteral("no hay grabación")};
    const qint64 captured = QFileInfo(capture_->fileName()).size();
    const qint64 inserted = captured - captured % std::max(layout_.blockAlign, 1);
    out.insertEndNs = recordStartNs_ + layout_.nsOf(inserted);
    out.lengthNs = layout_.nsOf(layout_.dataSize + inserted);
    // The rest is written beside the GUI thread, after the prefix.
    rest_ = std::async(std::launch::async, [this, prefix = std::move(prefix_), source = playing_,
                                            capture = capture_->fileName(), target = edit_->fileName(),
                                            layout = layout_, at = layout_.bytesAt(recordStartNs_),
                                            ready = std::move(ready)]() mutable -> DeviceError {
        DeviceError result = prefix.valid() ? prefix.get() : DeviceError(ErrorCode::RecordFailed);
        if (!result) {
            QFile in(source);
            QFile insert(capture);
            QFile out(target);
            if (!in.open(QIODevice::ReadOnly) || !insert.open(QIODevice::ReadOnly) ||
                !out.open(QIODevice::ReadWrite))
                result = {ErrorCode::RecordFailed, QStringLiteral("no se puede escribir la copia de trabajo")};
            else if (DeviceError e = writeWaveRest(in, layout, insert, at, out))
                result = e;
            else if (!out.flush())
                result = {ErrorCode::RecordFailed, QStringLiteral("no se puede escribir la copia de trabajo")};
            out.close();
            if (!result)
                result = readWaveLayout(target, editLayout_);
        }
        if (result)
            result = recordFailed(result);
        if (ready)
            ready();
        return result;
    });
    return {};
}

DeviceError WaveEditor::waitForEdit(QString& path)
{
    if (!rest_.valid())
        return {ErrorCode::RecordFailed, QStringLiteral("no hay grabación")};
    const DeviceError e = rest_.get();
    capture_.reset();
    if (e) {
        edit_.reset();
        return e;
    }
    path = edit_->fileName();
    return {};
}

void WaveEditor::commitEdit()
{
    if (!edit_)
        return;
    layout_ = editLayout_;
    playing_ = edit_->fileName();
    workingCopy_ = std::move(edit_);  // the previous copy goes now that nothing plays it
    unsaved_ = true;
}

void WaveEditor::dropEdit() { edit_.reset(); }

DeviceError WaveEditor::save(const QString& path)
{
    if (!unsaved_ || !workingCopy_)
        return {};  // nothing was recorded: the file stays as it is
    if (DeviceError e = replaceFileAtomically(workingCopy_->fileName(), path))
        return e;
    unsaved_ = false;
    return {};
}

void WaveEditor::abandon()
{
    recorder_.finish();
    // The copies in progress finish on their own; they must before their
    // files go.
    if (prefix_.valid())
        prefix_.get();
    if (rest_.valid())
        rest_.get();
    capture_.reset();
    edit_.reset();
}

}  // namespace sonarium::media
