#pragma once
// Error codes of the media device layer and their Spanish texts.

#include <QString>

namespace sonarium::media {

enum class ErrorCode {
    None = 0,
    FileNotFound,
    IsFolder,
    FileUnreadable,
    FileEmpty,
    UnknownFormat,
    CorruptFile,
    MissingPlugin,
    NoSoundfont,
    NoAudioOutput,
    NoVideoOutput,
    NoMidiSupport,
    NoVideoSupport,
    OpenTimeout,
    UnsupportedTimeFormat,
    UnsupportedCommand,
    OutOfRange,
    NoVideo,
    PlaybackFailed,
    SeekFailed,
    DeviceNotReady,
    // Recording and saving.
    CannotRecord,
    NoAudioInput,
    RecordFailed,
    SaveFailed,
    // Audio CD.
    NoCdDrive,
    NoDisc,
    NoAudioTracks,
    CannotEject,
    InvalidWindow,
    // Faults while running.
    AudioOutputLost,
    FileChanged,
    DiscChanged,
    DiskFull,
    RecordNoSpace,
    // Paths that name no file to play, and files that do not answer.
    IsPipe,
    IsSocket,
    IsDevice,
    FileNotResponding,
};

inline constexpr ErrorCode kLastErrorCode = ErrorCode::FileNotResponding;

// The layer's text for a code; "Código de error desconocido" for a code it
// does not know.
QString errorText(ErrorCode code);
QString errorText(int code);

// A failure: its code and, where one helps, a detail naming what failed
// (the missing format, GStreamer's own message).
struct DeviceError {
    ErrorCode code = ErrorCode::None;
    QString detail;

    DeviceError() = default;
    DeviceError(ErrorCode c, QString d = {}) : code(c), detail(std::move(d)) {}
    explicit operator bool() const { return code != ErrorCode::None; }
    QString text() const;
};

}  // namespace sonarium::media
