#pragma once
// GStreamer element, property and caps names, in one place.

namespace sonarium::media::gst_names {

inline constexpr const char* kPlaybin = "playbin";
inline constexpr const char* kFilesrc = "filesrc";
inline constexpr const char* kFileSink = "filesink";
inline constexpr const char* kFluidDec = "fluiddec";
inline constexpr const char* kMpegAudioDecoder = "mpg123audiodec";
inline constexpr const char* kAudioConvert = "audioconvert";
inline constexpr const char* kAudioResample = "audioresample";
inline constexpr const char* kAutoAudioSink = "autoaudiosink";
inline constexpr const char* kFakeSink = "fakesink";
inline constexpr const char* kParsebin = "parsebin";
inline constexpr const char* kAviDemux = "avidemux";
inline constexpr const char* kXvImageSink = "xvimagesink";
inline constexpr const char* kXImageSink = "ximagesink";
inline constexpr const char* kCapsFilter = "capsfilter";
inline constexpr const char* kVideoConvert = "videoconvert";
inline constexpr const char* kVideoScale = "videoscale";
// The CD source is built by hand: through a cdda:// address playbin would
// pick a source that cannot read images.
inline constexpr const char* kCdSource = "cdiocddasrc";
inline constexpr const char* kPulseSrc = "pulsesrc";

inline constexpr const char* kPropLocation = "location";
inline constexpr const char* kPropSoundfont = "soundfont";
inline constexpr const char* kPropUri = "uri";
inline constexpr const char* kPropFlags = "flags";
inline constexpr const char* kPropVideoSink = "video-sink";
inline constexpr const char* kPropAudioSink = "audio-sink";
inline constexpr const char* kPropBufferTime = "buffer-time";
inline constexpr const char* kPropLatencyTime = "latency-time";
inline constexpr const char* kPropMaxThreads = "max-threads";
inline constexpr const char* kPropStats = "stats";
inline constexpr const char* kPropNVideo = "n-video";
inline constexpr const char* kPropCaps = "caps";
inline constexpr const char* kPropCapsChangeMode = "caps-change-mode";
inline constexpr const char* kPropAddBorders = "add-borders";
inline constexpr int kCapsChangeDelayed = 1;  // GST_CAPS_FILTER_CAPS_CHANGE_MODE_DELAYED
inline constexpr const char* kPropHandleExpose = "handle-expose";
inline constexpr const char* kPropHandleEvents = "handle-events";
inline constexpr const char* kPropSync = "sync";
inline constexpr const char* kPropShowPrerollFrame = "show-preroll-frame";

inline constexpr const char* kCapsWav = "audio/x-wav";
inline constexpr const char* kCapsMidi = "audio/midi";
inline constexpr const char* kCapsRiffMidi = "audio/riff-midi";
inline constexpr const char* kCapsMpegAudio = "audio/mpeg";
inline constexpr const char* kCapsMpegVideo = "video/mpeg";
inline constexpr const char* kCapsId3 = "application/x-id3";

// playbin's flags: video, audio. Subtitles, software colour balance and
// deinterlacing are left out: the player uses none of them and each costs
// CPU on every frame.
inline constexpr unsigned kPlaybinFlags = 0x1 | 0x2;
// With a video sink that converts and scales by itself, playbin's own
// conversion is left out: the picture is converted once.
inline constexpr unsigned kPlaybinNativeVideo = 0x40;

}  // namespace sonarium::media::gst_names
