// make_test_media [--verify] DIR
//
// Writes the media the tests play into DIR, skipping files that are already
// there. Each file is made in a staging folder, decoded once and checked
// (length, tone, colour, frame count), and only then renamed into DIR, so an
// interrupted or wrong run never leaves a file that a later run would keep.
// --verify checks the files that were already there too.

#include "test_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

using namespace sonarium::test;

namespace {

// In nanoseconds, as GStreamer counts time. It bounds the wait for each pipeline, not the whole
// run.
constexpr GstClockTime kPipelineTimeout = 60 * GST_SECOND;
// setSoundFont hands this path to fluiddec, so the melody is rendered from a known bank and not
// from whatever the element would pick by itself.
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

QString pathIn(const QString& dir, const char* name) { return dir + QLatin1Char('/') + QString::fromUtf8(name); }

// An empty file counts as missing, so main makes it again and encode treats it as a failure.
bool present(const QString& dir, const char* name) {
  const QFileInfo info(pathIn(dir, name));
  return info.isFile() && info.size() > 0;
}

// The first of several interchangeable elements that this machine has.
QString firstElement(std::initializer_list<const char*> names) {
  // The order of the names is the order of preference, and the list must not be empty because its
  // first entry is the fallback. A factory that is found comes with a reference, which has to be
  // dropped.
  for (const char* n : names) {
    if (GstElementFactory* f = gst_element_factory_find(n)) {
      gst_object_unref(f);
      return QString::fromLatin1(n);
    }
  }
  return QString::fromLatin1(*names.begin());  // parsing will then say it is missing
}

// Adds the package to install when a parse error names a missing element. The needles include the
// quotes GStreamer puts around an element's name. The avenc_ needle has no closing quote, so it
// matches both avenc_mpeg4 and avenc_mp2. The first match wins, and an unknown element gives an
// empty hint.
QString packageHint(const QString& message) {
  static const std::pair<const char*, const char*> hints[] = {
      {"\"avenc_", "gstreamer1.0-libav"},        {"\"x264enc\"", "gstreamer1.0-plugins-ugly"},
      {"\"xingmux\"", "gstreamer1.0-plugins-ugly"}, {"\"mpeg2enc\"", "gstreamer1.0-plugins-bad"},
      {"\"mpegpsmux\"", "gstreamer1.0-plugins-bad"}, {"\"voaacenc\"", "gstreamer1.0-plugins-bad"},
      {"\"lamemp3enc\"", "gstreamer1.0-plugins-good"}, {"\"wavenc\"", "gstreamer1.0-plugins-good"},
      {"\"avimux\"", "gstreamer1.0-plugins-good"},  {"\"qtmux\"", "gstreamer1.0-plugins-good"},
  };
  for (const auto& [needle, package] : hints)
    if (message.contains(QLatin1String(needle))) return QStringLiteral(" (Debian package %1)").arg(package);
  return {};
}

// Waits for the end of the stream or an error, with a bound so that a stuck
// pipeline fails the run instead of hanging it.
bool runToEos(GstElement* pipeline, const QString& what, QString* error) {
  // A failed state change posts its reason on the bus, which is read below.
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  bool ok = false;
  // Other message types are discarded while waiting, so the first end of stream or error decides
  // the result. A null message means that the time ran out.
  GstMessage* msg = gst_bus_timed_pop_filtered(bus, kPipelineTimeout,
                                               GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  if (!msg) {
    *error = QStringLiteral("%1: no end of stream after %2 s").arg(what).arg(kPipelineTimeout / GST_SECOND);
  } else if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
    GError* err = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(msg, &err, &debug);
    *error = QStringLiteral("%1: %2 says: %3 (%4)")
                 .arg(what, QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(msg))),
                      QString::fromUtf8(err->message), QString::fromUtf8(debug ? debug : ""));
    g_error_free(err);
    g_free(debug);
  } else {
    ok = true;
  }
  if (msg) gst_message_unref(msg);
  gst_object_unref(bus);
  // Going to NULL stops the streaming threads and closes the files. After this no appsink callback
  // runs, which is why callers may read what was collected without taking its lock. The pipeline
  // itself still belongs to the caller.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  return ok;
}

// Builds a pipeline from its textual description. The caller owns the result and must unref it. On
// failure it returns nullptr and sets an error that includes the description.
GstElement* parse(const QString& description, const QString& what, QString* error) {
  GError* err = nullptr;
  GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &err);
  // gst_parse_launch can return a partly built pipeline together with an error. Any error counts
  // as failure here, so that partial pipeline has to be released as well.
  if (err) {
    const QString message = QString::fromUtf8(err->message);
    *error = QStringLiteral("%1: %2%3\n  pipeline: %4").arg(what, message, packageHint(message), description);
    g_error_free(err);
    if (pipeline) gst_object_unref(pipeline);
    return nullptr;
  }
  return pipeline;
}

// Runs a pipeline whose filesink is named "out".
bool encode(const QString& dir, const char* name, const QString& description, QString* error) {
  GstElement* pipeline = parse(description, QString::fromUtf8(name), error);
  if (!pipeline) return false;
  const QString path = pathIn(dir, name);
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  // The path is set as a property and not pasted into the description, where spaces or quotes
  // would need escaping. The lookup by name above returns a reference of its own, dropped below.
  g_object_set(sink, "location", path.toUtf8().constData(), nullptr);
  gst_object_unref(sink);
  bool ok = runToEos(pipeline, QString::fromUtf8(name), error);
  gst_object_unref(pipeline);
  if (ok && !present(dir, name)) {
    *error = QStringLiteral("%1: the pipeline ended without writing anything").arg(name);
    ok = false;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Sources shared by the recipes. All lengths are whole tenths of a second, so
// ten buffers a second give exactly the length asked for.

QString tone(int rate, int channels, const char* format, int durationMs, int hz = kToneHz) {
  // Each buffer holds a tenth of a second. At 44100 Hz that is 4410 samples per channel, and 3000
  // ms take 30 buffers, or 132300 samples. A rate not divisible by 10, or a length that is not a
  // multiple of 100 ms, would be cut short by the integer divisions.
  return QStringLiteral("audiotestsrc wave=sine freq=%1 samplesperbuffer=%2 num-buffers=%3 "
                        "! audio/x-raw,format=%4,rate=%5,channels=%6,layout=interleaved")
      .arg(hz)
      .arg(rate / 10)
      .arg(durationMs / 100)
      .arg(QLatin1String(format))
      .arg(rate)
      .arg(channels);
}

QString picture(int durationMs) {
  // Packs the colour as opaque ARGB, which is printed below as eight hex digits: red 200, green
  // 80, blue 40 would become ffc85028. The number of buffers is the number of frames, so 2000 ms
  // at 25 frames a second would give 50.
  const uint32_t argb = 0xFF000000u | uint32_t(kVideoColour.r) << 16 | uint32_t(kVideoColour.g) << 8 | kVideoColour.b;
  return QStringLiteral("videotestsrc pattern=solid-color foreground-color=0x%1 num-buffers=%2 "
                        "! video/x-raw,width=%3,height=%4,framerate=%5/1 ! videoconvert")
      .arg(argb, 8, 16, QLatin1Char('0'))
      .arg(durationMs * kVideoFps / 1000)
      .arg(kVideoWidth)
      .arg(kVideoHeight)
      .arg(kVideoFps);
}

// Both variants share the same constant bitrate encoding. With `xing` set, xingmux comes between
// encoder and file and adds the Xing header, so the two files differ in how a player can learn
// their length.
QString mp3(const MediaFile& f, bool xing) {
  return tone(f.audioRate, f.audioChannels, "S16LE", f.durationMs) +
         QStringLiteral(" ! lamemp3enc target=bitrate bitrate=128 cbr=true%1 ! filesink name=out")
             .arg(xing ? QStringLiteral(" ! xingmux") : QString());
}

QString clipAudio(const MediaFile& f) { return tone(f.audioRate, f.audioChannels, "S16LE", f.durationMs); }

// ---------------------------------------------------------------------------
// Checking a file by decoding it

struct Decoded {
  // Sound and picture arrive on different streaming threads but share this object, so the
  // callbacks hold the lock while they write.
  std::mutex lock;
  // Interleaved samples of all channels, so a stereo second at 44100 Hz adds 88200 entries.
  std::vector<int16_t> audio;
  // Taken from the caps of the buffers. Both stay 0 when no sound arrives, and audioMs and
  // checkTone rely on that.
  int rate = 0, channels = 0;
  int videoFrames = 0;
  // End of the latest frame with a valid timestamp, in nanoseconds.
  GstClockTime videoEnd = 0;
  // The middle pixel of the latest frame. It stays empty if no frame was large enough to hold one.
  std::optional<Rgb> centre;
};

// Appends one decoded buffer to the samples in `data`. The cast to 16-bit values relies on the
// S16LE interleaved caps that are set on the sink. The structure belongs to the sample's caps, so
// it may only be used until the sample is released.
GstFlowReturn onAudio(GstAppSink* sink, gpointer data) {
  auto* d = static_cast<Decoded*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_ERROR;
  GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
  GstBuffer* buf = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (gst_buffer_map(buf, &map, GST_MAP_READ)) {
    std::lock_guard g(d->lock);
    gst_structure_get_int(s, "rate", &d->rate);
    gst_structure_get_int(s, "channels", &d->channels);
    const auto* p = reinterpret_cast<const int16_t*>(map.data);
    // The map size is in bytes and a sample takes two: 17640 bytes become 8820 samples, or 4410
    // stereo frames.
    d->audio.insert(d->audio.end(), p, p + map.size / 2);
    gst_buffer_unmap(buf, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

GstFlowReturn onVideo(GstAppSink* sink, gpointer data) {
  auto* d = static_cast<Decoded*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_ERROR;
  GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
  int width = 0, height = 0;
  gst_structure_get_int(s, "width", &width);
  gst_structure_get_int(s, "height", &height);
  GstBuffer* buf = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (gst_buffer_map(buf, &map, GST_MAP_READ)) {
    std::lock_guard g(d->lock);
    ++d->videoFrames;
    // A frame without a duration ends where it starts. A frame without a timestamp leaves the
    // previous end in place.
    if (GST_BUFFER_PTS_IS_VALID(buf))
      d->videoEnd = GST_BUFFER_PTS(buf) + (GST_BUFFER_DURATION_IS_VALID(buf) ? GST_BUFFER_DURATION(buf) : 0);
    // Rows of packed RGB are padded to a multiple of four bytes. A width of 162 has 486 bytes of
    // pixels but a stride of 488. Without the rounding, the offset would drift by two bytes per
    // row and the channels would be mixed up.
    const size_t stride = GST_ROUND_UP_4(size_t(width) * 3);
    const size_t at = size_t(height / 2) * stride + size_t(width / 2) * 3;
    // Skips the pixel if the buffer is too small, so the read stays within the mapped memory.
    if (at + 3 <= map.size) d->centre = Rgb{map.data[at], map.data[at + 1], map.data[at + 2]};
    gst_buffer_unmap(buf, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

// Creates a sink that converts nothing itself: its caps make playbin deliver the format the
// callbacks expect. `d` is stored as a bare pointer, so it must outlive the pipeline.
GstElement* makeAppSink(const char* caps, Decoded* d, bool video) {
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  GstCaps* c = gst_caps_from_string(caps);
  // With sync off the sink takes buffers as fast as they are decoded, where it would otherwise
  // wait for each one's playing time.
  g_object_set(sink, "caps", c, "sync", FALSE, nullptr);
  gst_caps_unref(c);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = video ? onVideo : onAudio;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, d, nullptr);
  return sink;
}

// Handler for playbin's element-setup signal, which fires for the elements playbin adds inside
// itself. The decoder is chosen at run time, so this is where fluiddec can be caught. Other
// elements are passed over, as is one without a factory.
void setSoundFont(GstElement*, GstElement* element, gpointer) {
  GstElementFactory* f = gst_element_get_factory(element);
  if (f && g_str_equal(GST_OBJECT_NAME(f), "fluiddec")) g_object_set(element, "soundfont", kSoundFont, nullptr);
}

bool decodeFile(const QString& path, Decoded* d, QString* error) {
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  if (!playbin) {
    *error = QStringLiteral("no playbin (gstreamer1.0-plugins-base)");
    return false;
  }
  // Needs an absolute path to form a proper file URI, and main makes the folder absolute first.
  // The encoding also keeps characters such as '#' and '%' from being read as URI syntax.
  const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
  g_object_set(playbin, "uri", uri.constData(), "audio-sink",
               makeAppSink("audio/x-raw,format=S16LE,layout=interleaved", d, false), "video-sink",
               makeAppSink("video/x-raw,format=RGB", d, true), nullptr);
  g_signal_connect(playbin, "element-setup", G_CALLBACK(setSoundFont), nullptr);
  const bool ok = runToEos(playbin, QFileInfo(path).fileName() + QStringLiteral(" (decoding)"), error);
  gst_object_unref(playbin);
  return ok;
}

// Plays one track of a cue sheet as if the image were a drive. Tracks count from 1. The samples
// end up in `d` through onAudio, just as for a decoded file.
bool decodeCdTrack(const QString& cue, int track, Decoded* d, QString* error) {
  const QString what = QStringLiteral("%1 track %2 (decoding)").arg(QFileInfo(cue).fileName()).arg(track);
  GstElement* pipeline = parse(QStringLiteral("cdiocddasrc name=src ! audioconvert ! appsink name=sink"), what, error);
  if (!pipeline) return false;
  GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  // These arguments are variadic, so the track has to be passed with exactly the property's type.
  g_object_set(src, "device", cue.toUtf8().constData(), "track", guint(track), nullptr);
  gst_object_unref(src);
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  GstCaps* c = gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved");
  g_object_set(sink, "caps", c, "sync", FALSE, nullptr);
  gst_caps_unref(c);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = onAudio;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, d, nullptr);
  gst_object_unref(sink);
  const bool ok = runToEos(pipeline, what, error);
  gst_object_unref(pipeline);
  return ok;
}

// The limits are inclusive. A NaN compares false and so fails the check.
bool near(double value, double want, double tolerance) { return std::abs(value - want) <= tolerance; }

// What a check measured, and what was wrong with it.
struct Checks {
  QStringList facts, problems;
  // Records the measurement in either case and adds a problem only when `ok` is false. With 440 Hz
  // wanted, a measured 437 would give "tone 437.0 Hz (want 440)".
  void expect(bool ok, const QString& fact, const QString& want) {
    facts << fact;
    if (!ok) problems << QStringLiteral("%1 (want %2)").arg(fact, want);
  }
};

QString ms(double v) { return QString::number(v, 'f', 1) + QStringLiteral(" ms"); }

double audioMs(const Decoded& d) {
  // Samples are divided by channels before the rate comes in: 88200 stereo samples at 44100 Hz are
  // 44100 frames, or 1000 ms. Without any sound the result is 0.
  return d.channels > 0 && d.rate > 0 ? double(d.audio.size() / size_t(d.channels)) * 1000.0 / d.rate : 0;
}

void checkTone(Checks& c, const Decoded& d, double wantHz) {
  // dominantFrequency returns 0 for silence or a buffer that is too short, so both fail the check
  // below for any audible tone.
  const double hz = d.channels > 0 ? dominantFrequency(d.audio.data(), d.audio.size(), d.channels, d.rate) : 0;
  c.expect(near(hz, wantHz, 2), QStringLiteral("tone %1 Hz").arg(hz, 0, 'f', 1), QString::number(wantHz));
}

void checkPicture(Checks& c, const Decoded& d) {
  // Lossy coding and colour conversion shift the values a little, so each channel may be off by 8.
  // The test of `centre` comes first because it may hold nothing.
  const bool ok = d.centre && near(d.centre->r, kVideoColour.r, 8) && near(d.centre->g, kVideoColour.g, 8) &&
                  near(d.centre->b, kVideoColour.b, 8);
  c.expect(ok,
           d.centre ? QStringLiteral("colour %1,%2,%3").arg(d.centre->r).arg(d.centre->g).arg(d.centre->b)
                    : QStringLiteral("no picture"),
           QStringLiteral("%1,%2,%3 +- 8").arg(kVideoColour.r).arg(kVideoColour.g).arg(kVideoColour.b));
}

// Frames and sound as the program stream demuxer hands them out. Parsers and
// decoders drop what lies before the segment the demuxer announces, so the
// elementary streams are counted here from their own headers.
struct StreamBytes {
  // The two branches of the demuxing pipeline run on threads of their own, so appending to either
  // buffer is done under this lock.
  std::mutex lock;
  QByteArray video, audio;
};

// Appends a buffer to the member that `which` selects. An appsink callback receives only one user
// pointer, so the two small wrappers below supply the choice of member.
GstFlowReturn collect(GstAppSink* sink, QByteArray StreamBytes::*which, gpointer data) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_ERROR;
  auto* n = static_cast<StreamBytes*>(data);
  GstBuffer* buf = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (gst_buffer_map(buf, &map, GST_MAP_READ)) {
    std::lock_guard g(n->lock);
    (n->*which).append(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
    gst_buffer_unmap(buf, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}
GstFlowReturn collectVideo(GstAppSink* sink, gpointer data) { return collect(sink, &StreamBytes::video, data); }
GstFlowReturn collectAudio(GstAppSink* sink, gpointer data) { return collect(sink, &StreamBytes::audio, data); }

// MPEG video: one picture start code (00 00 01 00) per picture; start codes
// cannot occur inside coded data.
int countPictures(const QByteArray& es) {
  int n = 0;
  // The length of 4 has to be given because the pattern contains zero bytes, at which a plain C
  // string would end. Each search resumes after the previous match.
  for (qsizetype i = es.indexOf(QByteArray("\0\0\1\0", 4)); i >= 0; i = es.indexOf(QByteArray("\0\0\1\0", 4), i + 4))
    ++n;
  return n;
}

// MPEG-1 layer II: walks the frames by their headers; 1152 samples each.
// Returns the length in ms, or -1 if the stream does not parse to its end.
double layer2Ms(const QByteArray& es) {
  // Indexed by the header's four bitrate bits, in kbit/s. Entries 0 and 15 are zero and make the
  // walk give up, since no frame size can be computed from them.
  static const int kbps[] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
  static const int rates[] = {44100, 48000, 32000, 0};
  const auto* p = reinterpret_cast<const uint8_t*>(es.constData());
  qsizetype pos = 0;
  long frames = 0;
  int rate = 0;
  while (pos + 4 <= es.size()) {
    // sync, MPEG-1, layer II
    if (p[pos] != 0xFF || (p[pos + 1] & 0xFE) != 0xFC) return -1;
    const int bitrate = kbps[p[pos + 2] >> 4] * 1000;
    rate = rates[(p[pos + 2] >> 2) & 3];
    if (!bitrate || !rate) return -1;
    // Frame size in bytes, plus one if the padding bit is set. At 128 kbit/s and 44100 Hz, 144 *
    // 128000 / 44100 gives 417, so frames are 417 or 418 bytes long.
    pos += 144 * bitrate / rate + ((p[pos + 2] >> 1) & 1);
    ++frames;
  }
  // The last frame has to end exactly at the end of the data, so a truncated frame or trailing
  // bytes give -1. An empty stream does too, because its rate was never set.
  return pos == es.size() && rate ? frames * 1152 * 1000.0 / rate : -1;
}

// Demuxes without decoding and collects the raw video and audio streams in `n`. The demuxer's pads
// appear only once it has read data, and the parser links each branch when its pad shows up. The
// queues give each branch its own thread.
bool readProgramStream(const QString& path, StreamBytes* n, QString* error) {
  const QString what = QFileInfo(path).fileName() + QStringLiteral(" (demuxing)");
  GstElement* pipeline = parse(QStringLiteral("filesrc name=src ! mpegpsdemux name=d "
                                              "d.video_e0 ! queue ! appsink name=v sync=false "
                                              "d.audio_c0 ! queue ! appsink name=a sync=false"),
                               what, error);
  if (!pipeline) return false;
  GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  g_object_set(src, "location", path.toUtf8().constData(), nullptr);
  gst_object_unref(src);
  using Callback = GstFlowReturn (*)(GstAppSink*, gpointer);
  for (const auto& [name, fn] : {std::pair<const char*, Callback>{"v", collectVideo}, {"a", collectAudio}}) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), name);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = fn;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, n, nullptr);
    gst_object_unref(sink);
  }
  const bool ok = runToEos(pipeline, what, error);
  gst_object_unref(pipeline);
  return ok;
}

// `demuxerSkipsFirstPack`: GStreamer's program stream demuxer starts the
// segment at the second pack of what mpegpsmux writes, so decoding loses the
// first GOP; there the file's contents are counted before decoding.
QString verify(const QString& dir, const MediaFile& f, QString* report, bool demuxerSkipsFirstPack = false) {
  const QString path = pathIn(dir, f.name);
  const QString suffix = QFileInfo(path).suffix();
  Checks c;
  if (suffix == QLatin1String("wav")) {
    // Our own reader first: the tests read what the player records with it.
    const auto wav = readWav(path);
    if (!wav) return QStringLiteral("not a readable WAVE file");
    // Exact, with no tolerance: 44100 Hz for 2000 ms would have to give 88200 frames.
    const int wantFrames = f.audioRate * f.durationMs / 1000;
    c.expect(wav->rate == f.audioRate && wav->channels == f.audioChannels && wav->bitsPerSample == f.bitsPerSample,
             QStringLiteral("%1 Hz x %2 x %3 bit").arg(wav->rate).arg(wav->channels).arg(wav->bitsPerSample),
             QStringLiteral("%1 Hz x %2 x %3 bit").arg(f.audioRate).arg(f.audioChannels).arg(f.bitsPerSample));
    c.expect(wav->frames() == wantFrames, QStringLiteral("%1 sample frames").arg(wav->frames()),
             QString::number(wantFrames));
  }

  Decoded d;
  QString error;
  if (!decodeFile(path, &d, &error)) return error;
  // At least 1 ms, so that a file with zero tolerance does not fail over a fraction of a
  // millisecond.
  const double tolerance = std::max(f.toleranceMs, 1);
  const QString want = QStringLiteral("%1 +- %2 ms").arg(f.durationMs).arg(tolerance);

  if (suffix == QLatin1String("mid")) {
    // What the synthesiser renders: the song, then at most a short release tail.
    const double length = audioMs(d);
    c.expect(length >= f.durationMs - 20 && length <= f.durationMs + 500,
             QStringLiteral("synthesised %1").arg(ms(length)), QStringLiteral("%1 ms + release").arg(f.durationMs));
  } else if (f.audioRate > 0) {
    if (!demuxerSkipsFirstPack)
      c.expect(near(audioMs(d), f.durationMs, tolerance), QStringLiteral("sound %1").arg(ms(audioMs(d))), want);
    checkTone(c, d, kToneHz);
  } else {
    // A clip declared without sound must not deliver a single sample.
    c.expect(d.audio.empty(), QStringLiteral("%1 of sound").arg(ms(audioMs(d))), QStringLiteral("none"));
  }

  // Zero for files without video, so the comparison below also catches a picture where none
  // belongs.
  const int wantFrames = f.hasVideo ? f.durationMs * kVideoFps / 1000 : 0;
  if (demuxerSkipsFirstPack) {
    StreamBytes n;
    if (!readProgramStream(path, &n, &error)) return error;
    const int pictures = countPictures(n.video);
    c.expect(pictures == wantFrames, QStringLiteral("%1 pictures in the stream").arg(pictures),
             QString::number(wantFrames));
    const double sound = layer2Ms(n.audio);
    c.expect(near(sound, f.durationMs, tolerance), QStringLiteral("sound in the stream %1").arg(ms(sound)), want);
    // Reported but not judged, because the frames lost in decoding make this count smaller than
    // the real one.
    c.facts << QStringLiteral("%1 frames decoded").arg(d.videoFrames);
  } else {
    c.expect(d.videoFrames == wantFrames, QStringLiteral("%1 video frames").arg(d.videoFrames), QString::number(wantFrames));
  }
  if (f.hasVideo) {
    // The end comes from a late frame's timestamp, not from counting frames, so it can be checked
    // even when the first ones are lost.
    const double end = double(d.videoEnd) / GST_MSECOND;
    c.expect(near(end, f.durationMs, f.toleranceMs), QStringLiteral("video ends at %1").arg(ms(end)), want);
    checkPicture(c, d);
  }
  *report = c.facts.join(QStringLiteral(", "));
  return c.problems.join(QStringLiteral("; "));
}

QString verifyCdAudio(const QString& dir, QString* report) {
  Checks c;
  for (size_t i = 0; i < kCdAudioTrackFrames.size(); ++i) {
    // A new object for each track, as onAudio only appends and would otherwise add this track to
    // the one before.
    Decoded d;
    QString error;
    if (!decodeCdTrack(pathIn(dir, kCdAudioCue), int(i) + 1, &d, &error)) return error;
    // The comparison below allows 0.01 ms. One sample at 44100 Hz lasts about 0.023 ms, so a
    // single missing or extra sample fails.
    const double want = cdFramesToMs(kCdAudioTrackFrames[i]);
    // A track is a whole number of sectors: its length is exact.
    c.expect(near(audioMs(d), want, 0.01), QStringLiteral("track %1: %2").arg(i + 1).arg(ms(audioMs(d))), ms(want));
    checkTone(c, d, kCdAudioToneHz[i]);
  }
  *report = c.facts.join(QStringLiteral(", "));
  return c.problems.join(QStringLiteral("; "));
}

QString verifyCdData(const QString& dir, QString* report) {
  QFile bin(pathIn(dir, kCdDataBin));
  // Compares in 64 bits, so that a long track cannot overflow an int. A missing bin has size 0 and
  // fails here as well.
  if (bin.size() != qint64(kCdDataTrackFrames) * kCdSectorBytes)
    return QStringLiteral("%1 holds %2 bytes, want %3 sectors").arg(kCdDataBin).arg(bin.size()).arg(kCdDataTrackFrames);
  QFile cue(pathIn(dir, kCdDataCue));
  if (!cue.open(QIODevice::ReadOnly) || !cue.readAll().contains("TRACK 01 MODE1/2352"))
    return QStringLiteral("%1 does not describe a MODE1/2352 track").arg(kCdDataCue);
  *report = QStringLiteral("%1 sectors").arg(kCdDataTrackFrames);
  return {};
}

// ---------------------------------------------------------------------------

struct Recipe {
  // Used in messages only; the files are found through `outputs`.
  QString label;
  std::vector<const char*> outputs;  // in the order they are moved into place
  // Writes all the outputs into the given folder, or returns false with the reason in `error`.
  std::function<bool(const QString& dir, QString* error)> make;
  // Problems found, empty when all is well; `report` gets what was measured.
  std::function<QString(const QString& dir, QString* report)> check;
};

std::vector<Recipe> recipes() {
  std::vector<Recipe> r;
  // Adds the recipe for a file that a single pipeline can encode. `f` is captured by reference and
  // must outlive the recipes. It is also compared with kClipMpg by address, so passing a copy
  // would lose that clip's special check. The description is a function, so the search for
  // installed encoders happens only when a file is really made.
  auto file = [&r](const MediaFile& f, std::function<QString()> description) {
    r.push_back({QString::fromUtf8(f.name), {f.name},
                 [&f, description](const QString& dir, QString* e) { return encode(dir, f.name, description(), e); },
                 [&f](const QString& dir, QString* report) { return verify(dir, f, report, &f == &kClipMpg); }});
  };
  file(kToneStereo16, [] {
    return tone(44100, 2, "S16LE", kToneStereo16.durationMs) + " ! wavenc ! filesink name=out";
  });
  file(kToneMono8, [] { return tone(22050, 1, "U8", kToneMono8.durationMs) + " ! wavenc ! filesink name=out"; });
  file(kToneMp3, [] { return mp3(kToneMp3, false); });
  file(kToneXingMp3, [] { return mp3(kToneXingMp3, true); });
  r.push_back({QString::fromUtf8(kMelodyMid.name), {kMelodyMid.name},
               [](const QString& dir, QString* e) {
                 return writeStandardMidiFile(pathIn(dir, kMelodyMid.name), melodySong(), e);
               },
               [](const QString& dir, QString* report) { return verify(dir, kMelodyMid, report); }});
  // The muxer is named so that a second chain in the same description can feed it: the trailing
  // "mux." links the sound to the muxer that already takes the picture.
  file(kClipAvi, [] {
    return picture(kClipAvi.durationMs) + " ! avenc_mpeg4 ! avimux name=mux ! filesink name=out " +
           clipAudio(kClipAvi) + " ! mux.";
  });
  file(kClipMpg, [] {
    return picture(kClipMpg.durationMs) + " ! mpeg2enc format=3 ! mpegpsmux name=mux ! filesink name=out " +
           clipAudio(kClipMpg) + " ! audioconvert ! " + firstElement({"avenc_mp2", "twolamemp2enc"}) +
           " ! mpegaudioparse ! mux.";
  });
  file(kClipMov, [] {
    return picture(kClipMov.durationMs) +
           " ! x264enc speed-preset=ultrafast ! h264parse ! qtmux name=mux ! filesink name=out " +
           clipAudio(kClipMov) + " ! audioconvert ! " + firstElement({"avenc_aac", "voaacenc"}) +
           " ! aacparse ! mux.";
  });
  file(kClipSilentAvi, [] {
    return picture(kClipSilentAvi.durationMs) + " ! avenc_mpeg4 ! avimux ! filesink name=out";
  });

  // The bin goes into place before the cue that names it.
  r.push_back({QStringLiteral("%1 + %2").arg(kCdAudioCue, kCdAudioBin), {kCdAudioBin, kCdAudioCue},
               [](const QString& dir, QString* e) {
                 std::vector<CdTrack> tracks;
                 for (size_t i = 0; i < kCdAudioTrackFrames.size(); ++i)
                   tracks.push_back({CdTrackMode::Audio, kCdAudioTrackFrames[i], double(kCdAudioToneHz[i])});
                 return writeCdImage(pathIn(dir, kCdAudioCue), pathIn(dir, kCdAudioBin), tracks, e);
               },
               verifyCdAudio});
  r.push_back({QStringLiteral("%1 + %2").arg(kCdDataCue, kCdDataBin), {kCdDataBin, kCdDataCue},
               [](const QString& dir, QString* e) {
                 return writeCdImage(pathIn(dir, kCdDataCue), pathIn(dir, kCdDataBin),
                                     {CdTrack{CdTrackMode::Mode1Data, kCdDataTrackFrames, 0}}, e);
               },
               verifyCdData});
  return r;
}

constexpr const char* kStagingPrefix = ".make_test_media.";

bool processAlive(const QString& pid) {
  // A killed run may linger as a zombie for a while; that one is gone too.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  // The state letter follows the command name, which is in parentheses and may itself contain
  // spaces or ')'. Searching for the last ')' gets past it: in "4711 (a) b) Z 1" the letter two
  // places further on is Z.
  const qsizetype close = line.lastIndexOf(')');
  return close >= 0 && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// Staging folders of runs that were killed; those of a run still going are left alone.
void removeStaleStaging(const QString& dir) {
  // The folder names start with a dot and would not be listed without the Hidden flag. What
  // follows the prefix is the process id of the run that made the folder.
  const QStringList names = QDir(dir).entryList({QString::fromLatin1(kStagingPrefix) + "*"}, QDir::Dirs | QDir::Hidden);
  for (const QString& name : names) {
    if (!processAlive(name.mid(qsizetype(std::strlen(kStagingPrefix)))))
      QDir(dir + QLatin1Char('/') + name).removeRecursively();
  }
}

long long msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

// Runs each recipe in turn: make in staging, check, then move into place. A failing recipe is
// counted and the others still run. The exit code is 2 for wrong usage, 1 if anything failed and 0
// otherwise.
int main(int argc, char** argv) {
  // Has to come before any other GStreamer call. It also removes GStreamer's own options from
  // argv, so the loop below does not see them.
  gst_init(&argc, &argv);
  bool verifyAll = false;
  QString dir;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == QLatin1String("--verify"))
      verifyAll = true;
    else if (dir.isEmpty() && !a.startsWith(QLatin1Char('-')))
      dir = a;
    else
      usage = true;
  }
  if (usage || dir.isEmpty()) {
    std::fprintf(stderr, "usage: make_test_media [--verify] DIR\n");
    return 2;
  }
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "make_test_media: cannot create %s\n", qPrintable(dir));
    return 1;
  }
  // decodeFile builds its URIs from this path, so a relative one has to be resolved first.
  dir = QDir(dir).absolutePath();
  removeStaleStaging(dir);
  // Files are made and checked here, then renamed into place one by one: a
  // killed run leaves no file that a later run would take as done.
  const QString staging = dir + QLatin1Char('/') + QString::fromLatin1(kStagingPrefix) + QString::number(getpid());
  if (!QDir().mkpath(staging)) {
    std::fprintf(stderr, "make_test_media: cannot create %s\n", qPrintable(staging));
    return 1;
  }

  const auto started = std::chrono::steady_clock::now();
  int made = 0, failed = 0;
  for (const Recipe& r : recipes()) {
    // A recipe counts as done only if all its outputs are there. With one of a cue and bin pair
    // missing, both are made again.
    const bool have = std::all_of(r.outputs.begin(), r.outputs.end(), [&dir](const char* n) { return present(dir, n); });
    if (have && !verifyAll) continue;
    // Files that already exist are checked where they are, new ones in staging.
    const QString where = have ? dir : staging;
    if (!have) {
      const auto t0 = std::chrono::steady_clock::now();
      QString error;
      if (!r.make(staging, &error)) {
        std::fprintf(stderr, "make_test_media: cannot make %s: %s\n", qPrintable(r.label), qPrintable(error));
        ++failed;
        // Whatever was partly written stays in staging and goes when that folder is removed at the
        // end.
        continue;
      }
      std::printf("made %s in %lld ms\n", qPrintable(r.label), msSince(t0));
    }
    QString report;
    const QString problems = r.check(where, &report);
    if (!problems.isEmpty()) {
      std::fprintf(stderr, "make_test_media: %s is wrong: %s\n", qPrintable(r.label), qPrintable(problems));
      // With --verify this deletes from DIR itself. The file is not remade in this run, but the
      // next one finds it missing.
      for (const char* out : r.outputs) QFile::remove(pathIn(where, out));  // never to be skipped as done
      ++failed;
      continue;
    }
    std::printf("checked %s: %s\n", qPrintable(r.label), qPrintable(report));
    if (!have) {
      for (const char* out : r.outputs) {
        // Staging lies inside DIR, so this is normally a rename within one file system, which
        // replaces an old file in a single step.
        if (std::rename(pathIn(staging, out).toUtf8().constData(), pathIn(dir, out).toUtf8().constData()) != 0) {
          std::fprintf(stderr, "make_test_media: cannot move %s into %s: %s\n", out, qPrintable(dir),
                       std::strerror(errno));
          ++failed;
          break;
        }
      }
      ++made;
    }
    // Output to a pipe or file is buffered in large blocks, so flushing here shows progress after
    // each recipe.
    std::fflush(stdout);
  }
  QDir(staging).removeRecursively();
  std::printf("make_test_media: %d made, %d failed, %lld ms, in %s\n", made, failed, msSince(started),
              qPrintable(dir));
  return failed ? 1 : 0;
}
