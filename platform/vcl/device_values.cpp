/*
 * Translates enum values between the player component and the device layer. Each function is a
 * switch without a default, so a compiler that warns about unhandled enumerators can point at a
 * newly added one. A value outside the enumerators drops to the return after the switch.
 */
#include "device_values.h"

namespace sonarium::vcl {

media::DeviceKind kindOf(TMPDeviceTypes type)
{
    switch (type) {
    case dtAutoSelect: return media::DeviceKind::AutoSelect;
    // Two component types share one device kind, so this mapping cannot be reversed.
    case dtAVIVideo:
    case dtDigitalVideo: return media::DeviceKind::DigitalVideo;
    case dtCDAudio: return media::DeviceKind::CDAudio;
    case dtSequencer: return media::DeviceKind::Sequencer;
    case dtWaveAudio: return media::DeviceKind::WaveAudio;
    }
    return media::DeviceKind::AutoSelect;
}

media::TimeFormat formatOf(TMPTimeFormats format)
{
    switch (format) {
    case tfMilliseconds: return media::TimeFormat::Milliseconds;
    case tfHMS: return media::TimeFormat::Hms;
    case tfFrames: return media::TimeFormat::Frames;
    case tfTMSF: return media::TimeFormat::Tmsf;
    }
    return media::TimeFormat::Milliseconds;
}

TMPModes modeOf(media::Mode mode)
{
    switch (mode) {
    case media::Mode::NotReady: return mpNotReady;
    case media::Mode::Stopped: return mpStopped;
    case media::Mode::Playing: return mpPlaying;
    case media::Mode::Recording: return mpRecording;
    case media::Mode::Seeking: return mpSeeking;
    case media::Mode::Paused: return mpPaused;
    case media::Mode::Open: return mpOpen;
    }
    // An unknown mode reads as not ready, so it is not mistaken for a usable device.
    return mpNotReady;
}

TMPNotifyValues resultOf(media::NotifyResult result)
{
    switch (result) {
    case media::NotifyResult::Successful: return nvSuccessful;
    case media::NotifyResult::Superseded: return nvSuperseded;
    case media::NotifyResult::Aborted: return nvAborted;
    case media::NotifyResult::Failure: return nvFailure;
    }
    // An unknown result counts as a failure, not as a success.
    return nvFailure;
}

// Inverse of the other overload, picked by argument type: tfHMS becomes Hms there and tfHMS again
// here.
TMPTimeFormats formatOf(media::TimeFormat format)
{
    switch (format) {
    case media::TimeFormat::Milliseconds: return tfMilliseconds;
    case media::TimeFormat::Hms: return tfHMS;
    case media::TimeFormat::Frames: return tfFrames;
    case media::TimeFormat::Tmsf: return tfTMSF;
    }
    return tfMilliseconds;
}

}  // namespace sonarium::vcl
