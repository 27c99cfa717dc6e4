// The file device's pipeline: building it for the file's kind, waiting for
// it to be ready, and finding the file's true length and picture.

#include "file_device.h"

#include "decoder_threads.h"
#include "device_open.h"
#include "element_set.h"
#include "gst_errors.h"
#include "gst_names.h"
#include "length_scan.h"
#include "midi_source.h"
#include "mpeg_audio_length.h"
#include "mpeg_ps_length.h"
#include "run_within.h"
#include "sound_decoders.h"
#include "soundfont.h"
#include "wave_file.h"

#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <memory>

namespace sonarium::media {

namespace {
// Bound on reading a whole file to learn its true length.
constexpr int kScanTimeLimitMs = 8000;

bool isMpegAudio(const ContentType& type)
{
    return type.mediaType == QLatin1String(gst_names::kCapsMpegAudio) ||
           type.mediaType == QLatin1String(gst_names::kCapsId3);
}

// The length read from the file's own bytes, where GStreamer's is missing or
// wrong: an MPEG program stream's timestamps at its head and tail, MPEG
// audio's frame headers. It needs nothing of the pipeline, so it is read
// away while the pipeline prerolls.
LengthBeside readLengthBeside(const QString& path, const ContentType& type)
{
    LengthBeside beside;
    beside.length = std::make_shared<std::optional<std::int64_t>>();
    if (type.kind == DeviceKind::DigitalVideo && type.systemStream)
        beside.work = WorkAway([path, length = beside.length] { *length = mpegProgramStreamLength(path); });
    else if (isMpegAudio(type))
        beside.work = WorkAway([path, length = beside.length] { *length = mpegAudioFileLength(path); });
    return beside;
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
}

}  // namespace

std::unique_ptr<MediaDevice> FileDevice::open(const OpenRequest& request, const ContentType& type, DeviceError& error)
{
    // Everything read from the file shares the open's bound.
    const QDeadlineTimer deadline(request.timeLimitMs);
    std::unique_ptr<FileDevice> device(new FileDevice(type.kind, request.fileName));
    error = device->build(request, type);
    LengthBeside fileLength;
    if (!error) {
        fileLength = readLengthBeside(request.fileName, type);
        error = device->preroll(request.timeLimitMs);
    }
    if (!error) {
        // The first picture was made for the window and rectangle it was given.
        device->video_.pictureMade();
        error = device->readStreams(request.fileName, type, fileLength, deadline);
    }
    if (error)
        return nullptr;  // the destructor takes the pipeline down
    device->notePlaying(request.fileName);
    return device;
}

DeviceError FileDevice::build(const OpenRequest& request, const ContentType& type)
{
    if (type.kind == DeviceKind::Sequencer)
        return buildSequencer(request);
    return buildPlaybin(request, type.mayHoldPicture());
}

DeviceError FileDevice::buildPlaybin(const OpenRequest& request, bool mayHoldPicture)
{
    preferMpegAudioDecoder();
    GstElement* playbin = gst_element_factory_make(gst_names::kPlaybin, nullptr);
    if (!playbin)
        return {ErrorCode::MissingPlugin, QString::fromLatin1(gst_names::kPlaybin)};
    adopt(playbin);
    watchSoundSinks();
    isPlaybin_ = true;

    gchar* uri = gst_filename_to_uri(QFile::encodeName(request.fileName).constData(), nullptr);
    if (!uri)
        return ErrorCode::FileNotFound;
    g_object_set(pipeline(), gst_names::kPropUri, uri, gst_names::kPropFlags, gst_names::kPlaybinFlags, nullptr);
    g_free(uri);
    // The video output (its sink, converters and window) is made only for
    // files that can carry a picture: a sound file has nothing to draw.
    if (mayHoldPicture) {
        video_.attach(pipeline(), request.displayWindow, request.displayRect);
        fitDecoderThreads(pipeline());
    }
    return {};
}

DeviceError FileDevice::buildSequencer(const OpenRequest& request)
{
    const QString soundfont = findSoundfont();
    if (soundfont.isEmpty())
        return ErrorCode::NoSoundfont;
    // The file is read and its tempo map followed here (midi_source.h), not
    // by GStreamer's MIDI parser, which times a file whose tempo changes as
    // if its last tempo held from the start.
    std::shared_ptr<const MidiSong> song;
    if (DeviceError e = readMidiFile(request.fileName, request.timeLimitMs, song))
        return e;
    GstElement *synth, *convert, *resample, *sink;
    if (makeElements({{gst_names::kFluidDec, &synth},
                      {gst_names::kAudioConvert, &convert},
                      {gst_names::kAudioResample, &resample},
                      {gst_names::kAutoAudioSink, &sink}}))
        return ErrorCode::NoMidiSupport;
    GstElement* source = makeMidiSource(std::move(song));
    // The synthesizer loads its soundfont when the preroll, on this thread,
    // brings it to READY.
    loadSoundfontsOnThisThread();
    adopt(gst_pipeline_new(nullptr));
    watchSoundSinks();
    g_object_set(synth, gst_names::kPropSoundfont, QFile::encodeName(soundfont).constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline()), source, synth, convert, resample, sink, nullptr);
    if (!gst_element_link_many(source, synth, convert, resample, sink, nullptr))
        return ErrorCode::NoMidiSupport;
    return {};
}

void FileDevice::replaceSoundSink()
{
    GstElement* sink = gst_element_factory_make(gst_names::kAutoAudioSink, nullptr);
    if (!sink)
        return;
    if (isPlaybin_) {
        g_object_set(pipeline(), gst_names::kPropAudioSink, sink, nullptr);
        return;
    }
    // The sequencer's sink is the one sink of its pipeline, at the end of
    // the chain.
    GstElement* old = nullptr;
    GstIterator* it = gst_bin_iterate_sinks(GST_BIN(pipeline()));
    GValue item = G_VALUE_INIT;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK)
        old = GST_ELEMENT(g_value_dup_object(&item));
    g_value_unset(&item);
    gst_iterator_free(it);
    GstPad* input = old ? gst_element_get_static_pad(old, "sink") : nullptr;
    GstPad* feed = input ? gst_pad_get_peer(input) : nullptr;
    GstElement* before = feed ? gst_pad_get_parent_element(feed) : nullptr;
    if (before) {
        gst_bin_remove(GST_BIN(pipeline()), old);
        gst_bin_add(GST_BIN(pipeline()), sink);
        gst_element_link(before, sink);
        sink = nullptr;
    }
    dropNewElement(sink);
    for (GstObject* o : {GST_OBJECT(before), GST_OBJECT(feed), GST_OBJECT(input), GST_OBJECT(old)})
        if (o)
            gst_object_unref(o);
}

DeviceError FileDevice::preroll(int timeLimitMs)
{
    if (setState(GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        // A file whose reads stopped answering is one cause: it is named.
        if (DeviceError e = waitForPreroll(timeLimitMs); e.code == ErrorCode::OpenTimeout)
            return {e.code, fileName()};
    }
    // A stream that needs a plugin we do not have is refused even when the
    // rest of the file would play: a film without its picture is no film.
    if (const QStringList missing = missingFormats(); !missing.isEmpty())
        return missingPluginError(missing);
    if (DeviceError e = currentError())
        return e;
    GstState state = GST_STATE_NULL;
    gst_element_get_state(pipeline(), &state, nullptr, 0);
    if (state != GST_STATE_PAUSED)
        return ErrorCode::CorruptFile;
    return {};
}

DeviceError FileDevice::readStreams(const QString& path, const ContentType& type, LengthBeside& fileLength,
                                    const QDeadlineTimer& deadline)
{
    gint64 duration = -1;
    if (!gst_element_query_duration(pipeline(), GST_FORMAT_TIME, &duration))
        duration = -1;
    std::optional<std::int64_t> length;
    if (fileLength.work.started()) {
        if (!fileLength.work.waitFor(remainingMs(deadline)))
            return {ErrorCode::FileNotResponding, path};
        length = *fileLength.length;
    }
    if (type.kind == DeviceKind::DigitalVideo && type.systemStream) {
        if (length)
            duration = *length;
    } else if (type.lengthNeedsScan() || duration <= 0) {
        // MPEG audio's frame headers say the length quickly; the parsers'
        // full scan is for what they cannot tell.
        if (!length) {
            auto scanned = std::make_shared<std::optional<std::int64_t>>();
            if (!runWithin(remainingMs(deadline), [path, scanned] { *scanned = scanLength(path, kScanTimeLimitMs); }))
                return {ErrorCode::FileNotResponding, path};
            length = *scanned;
        }
        if (length)
            duration = *length;
    }
    length_ = std::max<gint64>(duration, 0);
    // The samples themselves say how long a wave lasts, to the sample.
    if (type.kind == DeviceKind::WaveAudio) {
        auto layout = std::make_shared<std::optional<WaveLayout>>();
        if (!runWithin(remainingMs(deadline), [path, layout] {
                WaveLayout read;
                if (!readWaveLayout(path, read))
                    *layout = read;
            }))
            return {ErrorCode::FileNotResponding, path};
        editor_.open(path, layout->value_or(WaveLayout{}));
        if (*layout)
            length_ = editor_.lengthNs();
    }

    if (!isPlaybin_)
        return {};
    if (type.kind == DeviceKind::DigitalVideo)
        readVideo();
    else
        video_.setVideo(false, 0, 0);
    return {};
}

void FileDevice::readVideo()
{
    gint videoStreams = 0;
    g_object_get(pipeline(), gst_names::kPropNVideo, &videoStreams, nullptr);
    GstPad* pad = nullptr;
    if (videoStreams > 0)
        g_signal_emit_by_name(pipeline(), "get-video-pad", 0, &pad);
    int width = 0, height = 0;
    if (pad) {
        if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
            const GstStructure* s = gst_caps_get_structure(caps, 0);
            hasVideo_ = true;
            gst_structure_get_int(s, "width", &width);
            gst_structure_get_int(s, "height", &height);
            gst_structure_get_fraction(s, "framerate", &fps_.num, &fps_.den);
            gst_caps_unref(caps);
        }
        gst_object_unref(pad);
    }
    video_.setVideo(hasVideo_, width, height);
}

}  // namespace sonarium::media
