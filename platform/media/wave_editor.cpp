#include "wave_editor.h"

#include <QDir>
#include <QFile>

namespace sonarium::media {

namespace {
QString tempPattern(const char* name) { return QDir::temp().filePath(QString::fromLatin1(name)); }
}  // namespace

bool WaveEditor::open(const QString& path)
{
    playing_ = path;
    editable_ = false;
    if (readWaveLayout(path, layout_))
        return false;
    editable_ = !layout_.rawFormat().isEmpty();
    return true;
}

DeviceError WaveEditor::startRecording(std::int64_t atNs, std::function<void(GstMessage*)> onError)
{
    if (!editable_)
        return ErrorCode::CannotRecord;
    auto capture = std::make_unique<QTemporaryFile>(tempPattern("sonarium-grabacion-XXXXXX.raw"));
    if (!capture->open())
        return {ErrorCode::RecordFailed, QStringLiteral("no se puede crear el archivo temporal")};
    capture->close();
    if (DeviceError e = recorder_.start(layout_, capture->fileName(), std::move(onError)))
        return e;
    capture_ = std::move(capture);
    recordStartNs_ = layout_.nsOf(layout_.bytesAt(atNs));
    return {};
}

DeviceError WaveEditor::finishRecording(Edit& out)
{
    out = {};
    out.captureError = recorder_.finish();

    // The edited sound: what played so far with the capture inserted at the
    // point where recording started.
    edit_ = std::make_unique<QTemporaryFile>(tempPattern("sonarium-edicion-XXXXXX.wav"));
    QFile source(playing_);
    QFile captured(capture_ ? capture_->fileName() : QString());
    if (!edit_->open() || !source.open(QIODevice::ReadOnly) || !captured.open(QIODevice::ReadOnly)) {
        edit_.reset();
        return {ErrorCode::RecordFailed, QStringLiteral("no se puede crear la copia de trabajo")};
    }
    const qint64 insertedBytes = captured.size() - captured.size() % std::max(layout_.blockAlign, 1);
    if (DeviceError e = writeWithInsert(source, layout_, captured, layout_.bytesAt(recordStartNs_), *edit_)) {
        edit_.reset();
        return {ErrorCode::RecordFailed, e.detail};
    }
    if (!edit_->flush()) {
        edit_.reset();
        return {ErrorCode::RecordFailed, QStringLiteral("no se puede escribir la copia de trabajo")};
    }
    edit_->close();
    captured.close();
    capture_.reset();
    if (DeviceError e = readWaveLayout(edit_->fileName(), editLayout_)) {
        edit_.reset();
        return {ErrorCode::RecordFailed, e.text()};
    }
    out.path = edit_->fileName();
    out.insertEndNs = recordStartNs_ + editLayout_.nsOf(insertedBytes);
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
    capture_.reset();
}

}  // namespace sonarium::media
