#pragma once
// The vocabulary of the media device layer: device kinds, modes, time
// formats, notification results and capabilities.

#include <cstdint>

namespace sonarium::media {

// The kind of device a request opens. Automatic selection picks one of the
// others from a file's content.
enum class DeviceKind { AutoSelect, WaveAudio, Sequencer, DigitalVideo, CDAudio };

enum class Mode { NotReady, Stopped, Playing, Recording, Seeking, Paused, Open };

enum class TimeFormat {
    Milliseconds,
    Hms,     // hours bits 0-7, minutes 8-15, seconds 16-23
    Frames,  // video frames
    Tmsf,    // track 0-7, minutes 8-15, seconds 16-23, frames 24-31
};

// How a request that asked for notification ended.
enum class NotifyResult { Successful, Superseded, Aborted, Failure };

struct Capabilities {
    bool canPlay = false;
    bool canRecord = false;
    bool canEject = false;
    bool hasVideo = false;
    bool canStep = false;
};

// A native window id (an X11 window), 0 for none.
using WindowHandle = std::uintptr_t;

struct DisplayRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool naturalSize() const { return right == 0 && bottom == 0; }
};

}  // namespace sonarium::media
