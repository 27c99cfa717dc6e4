// MPEG audio made at test time and played by playbin, as the file device
// plays it: once the dedicated MPEG audio decoder is preferred, it is the
// one that decodes, and the sound it gives is the tone that was encoded.

#include "gst_names.h"
#include "pipeline_run.h"
#include "sound_decoders.h"
#include "test_media.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <vector>

using namespace sonarium::media;
using namespace sonarium::test;

namespace {

// The factory of the audio decoder inside a prerolled playbin; empty
// without one.
QByteArray audioDecoderOf(GstElement* playbin)
{
    QByteArray name;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(playbin));
    GValue item = G_VALUE_INIT;
    while (name.isEmpty() && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        const gchar* klass = gst_element_get_metadata(element, GST_ELEMENT_METADATA_KLASS);
        if (klass && std::strstr(klass, "Decoder") && std::strstr(klass, "Audio"))
            name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(gst_element_get_factory(element)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return name;
}

}  // namespace

class SoundDecodersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        gst_init(nullptr, nullptr);
        preferMpegAudioDecoder();
        preferMpegAudioDecoder();  // a second call changes nothing
    }

    void mpegAudioIsDecodedByItsOwnDecoder_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::newRow("plain MP3") << QString();
        QTest::newRow("MP3 behind an ID3 tag") << QStringLiteral("id3v2mux ! ");
    }
    void mpegAudioIsDecodedByItsOwnDecoder()
    {
        QFETCH(QString, tail);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tone.mp3"));
        // A 1 kHz tone, 2 s.
        QVERIFY(runPipelineToEnd(QStringLiteral("audiotestsrc freq=1000 num-buffers=86 samplesperbuffer=1024 ! "
                                                "audio/x-raw,rate=44100,channels=2 ! lamemp3enc ! %1"
                                                "filesink location=\"%2\"")
                                     .arg(tail, path)));

        GstElement* playbin = gst_element_factory_make("playbin", nullptr);
        QVERIFY(playbin);
        GstElement* sink = gst_element_factory_make("appsink", nullptr);
        GstCaps* caps = gst_caps_from_string("audio/x-raw,format=S16LE,rate=44100,channels=2,layout=interleaved");
        g_object_set(sink, "caps", caps, "sync", FALSE, nullptr);
        gst_caps_unref(caps);
        gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
        g_object_set(playbin, "uri", uri, "audio-sink", sink, "flags", gst_names::kPlaybinFlags, nullptr);
        g_free(uri);
        gst_element_set_state(playbin, GST_STATE_PLAYING);
        std::vector<gint16> samples;
        while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
            GstMapInfo map;
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const auto* s = reinterpret_cast<const gint16*>(map.data);
                samples.insert(samples.end(), s, s + map.size / sizeof(gint16));
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
        const QByteArray decoder = audioDecoderOf(playbin);
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
        QCOMPARE(decoder, QByteArray(gst_names::kMpegAudioDecoder));
        // All of the 2 s, give or take the encoder's padding, and the tone.
        const double seconds = samples.size() / 2 / 44100.0;
        QVERIFY2(seconds > 1.9 && seconds < 2.2, qPrintable(QString::number(seconds)));
        const double hz = dominantFrequency(samples.data(), samples.size(), 2, 44100);
        QVERIFY2(std::abs(hz - 1000) < 20, qPrintable(QString::number(hz)));
    }
};

QTEST_GUILESS_MAIN(SoundDecodersTest)
#include "test_sound_decoders.moc"
