#pragma once
// The media player component's vocabulary: its buttons, device types,
// modes, time formats and notification results.

#include <cstdint>
#include <initializer_list>

namespace sonarium::vcl {

// The transport bar's buttons, in bar order.
enum TMPBtnType { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };
inline constexpr int kButtonCount = 9;

// A set of buttons.
class TButtonSet {
public:
    constexpr TButtonSet() = default;
    constexpr TButtonSet(std::initializer_list<TMPBtnType> buttons)
    {
        for (TMPBtnType b : buttons)
            bits_ |= bit(b);
    }
    static constexpr TButtonSet All() { return fromBits((1u << kButtonCount) - 1); }

    constexpr bool Contains(TMPBtnType b) const { return bits_ & bit(b); }
    constexpr TButtonSet operator+(TButtonSet o) const { return fromBits(bits_ | o.bits_); }
    constexpr TButtonSet operator-(TButtonSet o) const { return fromBits(bits_ & ~o.bits_); }
    constexpr bool operator==(const TButtonSet&) const = default;
    constexpr std::uint32_t Bits() const { return bits_; }

private:
    static constexpr std::uint32_t bit(TMPBtnType b) { return 1u << static_cast<int>(b); }
    static constexpr TButtonSet fromBits(std::uint32_t bits)
    {
        TButtonSet s;
        s.bits_ = bits;
        return s;
    }
    std::uint32_t bits_ = 0;
};

// The kind of device the next open uses. dtAutoSelect opens the file name
// and lets the device layer choose.
enum TMPDeviceTypes { dtAutoSelect, dtAVIVideo, dtCDAudio, dtDigitalVideo, dtSequencer, dtWaveAudio };

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

enum TMPTimeFormats { tfMilliseconds, tfHMS, tfFrames, tfTMSF };

enum TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

// Where a device with video draws inside its display window. Right and
// bottom both 0 ask for the video's natural size.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect&) const = default;
};

}  // namespace sonarium::vcl
