// Media the tests play, and the small pure tools the tests use to look at what
// the player produced. make_test_media writes every file named here.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sonarium::test {

// ---------------------------------------------------------------------------
// What the generated files contain

struct Rgb {
  uint8_t r, g, b;
};

// Every clip shows one solid colour, so a test can read it back from a
// screenshot of the video panel without caring which frame it caught. Decoded,
// it comes back within a few units per channel (the encoders work in YUV).
inline constexpr Rgb kVideoColour{0x20, 0x80, 0xE0};
inline constexpr int kVideoWidth = 320;
inline constexpr int kVideoHeight = 240;
inline constexpr int kVideoFps = 25;
inline constexpr int kVideoFrameMs = 1000 / kVideoFps;

// Every file with sound (the CD image aside) carries this sine.
inline constexpr int kToneHz = 440;

struct MediaFile {
  const char* name;
  int durationMs;     // length of the content as generated
  int toleranceMs;    // how far a correct reader may be off: codec framing, not slack
  int audioRate;      // Hz as stored; 0 without sound
  int audioChannels;  // 0 without sound
  int bitsPerSample;  // uncompressed audio only, else 0
  bool hasVideo;
};

// 2.000 s, 44100 Hz, S16LE stereo.
inline constexpr MediaFile kToneStereo16{"tone_stereo16.wav", 2000, 0, 44100, 2, 16, false};
// 1.500 s, 22050 Hz, U8 mono.
inline constexpr MediaFile kToneMono8{"tone_mono8.wav", 1500, 0, 22050, 1, 8, false};
// 3.0 s of tone, CBR 128 kbit/s, plain frames with no Xing/LAME header. MP3
// frames hold 1152 samples and the encoder adds its delay and padding, so the
// file holds 116 frames: 3030 ms decoded, and 3030 ms from size / bit rate.
inline constexpr MediaFile kToneMp3{"tone.mp3", 3000, 60, 44100, 2, 0, false};
// The same stream behind a Xing header. Its frame count (117) includes the
// header frame, so a reader that trusts it says 3056 ms; decoding gives 3030 ms.
inline constexpr MediaFile kToneXingMp3{"tone_xing.mp3", 3000, 60, 44100, 2, 0, false};
// Four quarter notes at 120 bpm (see melodySong()).
inline constexpr MediaFile kMelodyMid{"melody.mid", 2000, 0, 0, 0, 0, false};
// MPEG-4 part 2 video + PCM S16LE stereo sound in AVI.
inline constexpr MediaFile kClipAvi{"clip.avi", 2000, kVideoFrameMs, 44100, 2, 16, true};
// MPEG-2 video + MPEG-1 layer II sound in an MPEG program stream (mpegpsmux).
// GStreamer's demuxer starts its segment at the file's second pack (0.47 s):
// it reports a duration of 1.41 s, and playback through it drops the first
// 0.47 s, though all 50 pictures and 2.01 s of sound are in the file.
inline constexpr MediaFile kClipMpg{"clip.mpg", 2000, kVideoFrameMs, 44100, 2, 0, true};
// H.264 video + AAC sound in QuickTime; the sound decodes to 2023 ms (AAC priming).
inline constexpr MediaFile kClipMov{"clip.mov", 2000, kVideoFrameMs, 44100, 2, 0, true};
// MPEG-4 part 2 video alone in AVI.
inline constexpr MediaFile kClipSilentAvi{"clip_silent.avi", 2000, kVideoFrameMs, 0, 0, 0, true};

inline constexpr std::array<const MediaFile*, 9> kMediaFiles{
    &kToneStereo16, &kToneMono8, &kToneMp3, &kToneXingMp3, &kMelodyMid,
    &kClipAvi,      &kClipMpg,   &kClipMov, &kClipSilentAvi};

// Red Book audio: 44.1 kHz S16LE stereo, 2352-byte sectors, 75 per second.
inline constexpr int kCdSampleRate = 44100;
inline constexpr int kCdFramesPerSecond = 75;
inline constexpr int kCdSectorBytes = 2352;
inline constexpr int kCdSamplesPerFrame = kCdSampleRate / kCdFramesPerSecond;  // 588 per channel

constexpr double cdFramesToMs(int frames) { return frames * 1000.0 / kCdFramesPerSecond; }

// Three audio tracks: 4 s, 3 s + 20 frames, 5 s; each its own tone.
inline constexpr const char* kCdAudioCue = "cd_audio.cue";
inline constexpr const char* kCdAudioBin = "cd_audio.bin";
inline constexpr std::array<int, 3> kCdAudioTrackFrames{4 * 75, 3 * 75 + 20, 5 * 75};
inline constexpr std::array<int, 3> kCdAudioToneHz{440, 660, 880};

// One MODE1/2352 data track of 2 s and no audio at all.
inline constexpr const char* kCdDataCue = "cd_data.cue";
inline constexpr const char* kCdDataBin = "cd_data.bin";
inline constexpr int kCdDataTrackFrames = 2 * 75;

// ---------------------------------------------------------------------------
// Where the files are

// The folder from SONARIUM_TEST_MEDIA (set by ctest). Aborts the test with a
// message saying so when it is unset or does not exist.
QString mediaDir();
// mediaDir()/name; aborts the test when that file is missing or empty.
QString mediaPath(const char* name);

// ---------------------------------------------------------------------------
// Looking at sound

// The strongest frequency between 50 and 5000 Hz in interleaved PCM, channels
// mixed down; accurate to a fraction of a hertz for a steady tone of a quarter
// second or more. `count` is the number of int16 values, all channels together.
// Returns 0 for silence or too little data.
double dominantFrequency(const int16_t* samples, size_t count, int channels, int rate);

struct WavData {
  int formatTag = 0;  // 1 integer PCM, 3 float; an extensible header gives its sub-format
  int rate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  QByteArray pcm;  // the data chunk as stored

  int frames() const;
  double durationMs() const;
  // Integer PCM of 8, 16, 24 or 32 bits as signed 16-bit; empty for anything else.
  std::vector<int16_t> toS16() const;
};

// Walks the RIFF chunks (any order, odd sizes padded); nullopt when the file is
// not a well-formed WAVE with a fmt and a data chunk that fit in it.
std::optional<WavData> parseWav(const QByteArray& bytes);
std::optional<WavData> readWav(const QString& path);

// ---------------------------------------------------------------------------
// Standard MIDI Files

struct MidiNote {
  uint32_t startTick;
  uint32_t lengthTicks;
  uint8_t key;
  uint8_t velocity = 100;
  uint8_t channel = 0;
};

struct MidiSong {
  uint16_t division = 480;            // ticks per quarter note
  uint32_t tempoUsPerQuarter = 500000;
  uint8_t program = 0;                // instrument on channel 0
  std::vector<MidiNote> notes;
  uint32_t endTick = 0;               // end of track; 0 puts it at the last note off
};

// The song in melody.mid: C4 E4 G4 C5, one quarter each, end of track at 1920.
MidiSong melodySong();
// Length of a song in milliseconds, from its end-of-track tick and tempo.
double midiSongMs(const MidiSong& song);
// A MIDI variable-length quantity (7 bits a byte, high bit = more follows).
QByteArray midiVariableLength(uint32_t value);
// The whole file: MThd (format 0, 1 track), MTrk with tempo, program, the
// notes (offs before ons at the same tick), end of track.
QByteArray standardMidiFileBytes(const MidiSong& song);
bool writeStandardMidiFile(const QString& path, const MidiSong& song, QString* error = nullptr);

// Files of any shape, put together chunk by chunk: several tracks, tempo
// changes anywhere, running status, system exclusive and meta events.
struct MidiTrackEvent {
  uint32_t tick;     // from the track's start; the events of a track in order
  QByteArray bytes;  // as the file holds them (status left out for running status)
};
// The MThd chunk.
QByteArray midiHeaderChunk(uint16_t format, uint16_t tracks, uint16_t division);
// An MTrk chunk of the events, each after its delta time; nothing is added
// (no end of track unless it is among the events).
QByteArray midiTrackChunk(const std::vector<MidiTrackEvent>& events);
// FF 51 03 and the tempo; FF 2F 00.
QByteArray midiTempo(uint32_t usPerQuarter);
QByteArray midiEndOfTrack();
// A channel message: status | channel, then its data bytes.
QByteArray midiMessage(uint8_t status, uint8_t channel, uint8_t data1, int data2 = -1);

// ---------------------------------------------------------------------------
// CD images (one .bin, one .cue)

enum class CdTrackMode { Audio, Mode1Data };

struct CdTrack {
  CdTrackMode mode = CdTrackMode::Audio;
  int frames = 0;       // length in sectors (1/75 s)
  double toneHz = 440;  // audio only
};

// "mm:ss:ff" of a frame count.
QString cueMsf(int frames);
// The cue sheet for tracks laid one after another in binFileName.
QString cueSheetText(const QString& binFileName, const std::vector<CdTrack>& tracks);
// One 2352-byte sector. Audio: the track's tone, continuing from sample
// `frameInTrack * 588`. Data: sync, header with the absolute address of
// `lba` (2 s of lead-in added), zero user data, EDC and ECC.
QByteArray cdSector(const CdTrack& track, int frameInTrack, int lba);
// Writes both files (each replaced whole or not at all); the cue names the
// bin relative to the cue's folder.
bool writeCdImage(const QString& cuePath, const QString& binPath, const std::vector<CdTrack>& tracks,
                  QString* error = nullptr);
// Convenience for all-audio or all-data discs: track i gets toneHz[i] (440 when missing).
bool writeCdImage(const QString& cuePath, const QString& binPath, const std::vector<int>& trackLengthsInFrames,
                  const std::vector<double>& toneHz = {}, CdTrackMode mode = CdTrackMode::Audio,
                  QString* error = nullptr);

}  // namespace sonarium::test
