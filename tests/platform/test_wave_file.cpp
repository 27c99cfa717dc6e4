// Inserting recorded samples into wave files of various shapes, in memory.

#include "wave_file.h"

#include <QBuffer>
#include <QTest>
#include <QtEndian>

using namespace sonarium::media;

namespace {

// RIFF stores its sizes little-endian, so the bytes are laid out explicitly and not in the order
// of the machine running the test.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, reinterpret_cast<uchar*>(b.data()));
    return b;
}
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(v, reinterpret_cast<uchar*>(b.data()));
    return b;
}

// Takes exactly four bytes of the id, which is why "fmt " and "id3 " carry a space. The size field
// counts the body without its pad byte: the body "abc" gives size 3, then the three bytes and a
// zero, 12 bytes in all. The pad keeps the next chunk on an even offset.
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray c = QByteArray(id, 4) + le32(quint32(body.size())) + body;
    if (body.size() & 1)
        c += '\0';
    return c;
}

// An uncompressed format chunk with a 16-byte body. For 2 channels, 8000 Hz and 16 bits, the block
// is 4 bytes and the byte rate 32000.
QByteArray fmtChunk(int channels, int rate, int bits)
{
    const int align = channels * bits / 8;
    return chunk("fmt ", le16(1) + le16(quint16(channels)) + le32(quint32(rate)) + le32(quint32(rate * align)) +
                             le16(quint16(align)) + le16(quint16(bits)));
}

// The size field covers "WAVE" and the chunks, hence the 4 added, but not the 8 bytes of "RIFF"
// and the size itself.
QByteArray riff(const QByteArray& chunks) { return "RIFF" + le32(quint32(chunks.size() + 4)) + "WAVE" + chunks; }

}  // namespace

class WaveFileTest : public QObject {
    Q_OBJECT
private slots:
    // Each row describes a file by its parts. The position is a byte offset into the samples, not
    // into the file, and with 16-bit stereo one block is four bytes, one letter group.
    void insert_data()
    {
        QTest::addColumn<QByteArray>("before");     // chunks before the samples
        QTest::addColumn<QByteArray>("samples");
        QTest::addColumn<QByteArray>("after");      // chunks after the samples
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channels");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QByteArray>("insert");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray fmt16 = fmtChunk(2, 8000, 16);
        QTest::newRow("middle") << fmt16 << QByteArray("AAAABBBBCCCC") << QByteArray() << 16 << 2 << qint64(4)
                                << QByteArray("xxxx") << QByteArray("AAAAxxxxBBBBCCCC");
        QTest::newRow("start") << fmt16 << QByteArray("AAAABBBB") << QByteArray() << 16 << 2 << qint64(0)
                               << QByteArray("xxxxyyyy") << QByteArray("xxxxyyyyAAAABBBB");
        QTest::newRow("end") << fmt16 << QByteArray("AAAABBBB") << QByteArray() << 16 << 2 << qint64(8)
                             << QByteArray("xxxx") << QByteArray("AAAABBBBxxxx");
        // Offset 6 lies inside the second block, 4 to 7, and is rounded down to 4; inserting at 6
        // would split a frame and swap bytes between the channels.
        QTest::newRow("mid-block position snaps back") << fmt16 << QByteArray("AAAABBBB") << QByteArray() << 16 << 2
                                                       << qint64(6) << QByteArray("xxxx") << QByteArray("AAAAxxxxBBBB");
        // Six captured bytes hold one whole block of 4. Keeping the other two would shift the
        // channels of whatever follows.
        QTest::newRow("partial block of capture dropped") << fmt16 << QByteArray("AAAA") << QByteArray() << 16 << 2
                                                          << qint64(4) << QByteArray("xxxxyy") << QByteArray("AAAAxxxx");
        // The chunk ahead of the format also shows that the format need not come first in the
        // file.
        QTest::newRow("chunks kept on both sides")
            << (chunk("LIST", "INFOabcd") + fmt16) << QByteArray("AAAA") << chunk("id3 ", "tag!") << 16 << 2
            << qint64(4) << QByteArray("xxxx") << QByteArray("AAAAxxxx");
        // Three bytes plus two make five: the size field must say 5, with a zero after it so that
        // the "note" chunk starts on an even offset.
        QTest::newRow("odd sample count gets its pad byte")
            << fmtChunk(1, 8000, 8) << QByteArray("abc") << chunk("note", "hi") << 8 << 1 << qint64(1)
            << QByteArray("xy") << QByteArray("axybc");
    }
    void insert()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, samples);
        QFETCH(QByteArray, after);
        QFETCH(int, bits);
        QFETCH(int, channels);
        QFETCH(qint64, at);
        QFETCH(QByteArray, insert);
        QFETCH(QByteArray, expected);

        QByteArray file = riff(before + chunk("data", samples) + after);
        QBuffer source(&file);
        source.open(QIODevice::ReadOnly);
        WaveLayout layout;
        QVERIFY(!readWaveLayout(source, layout));
        QCOMPARE(layout.channels, channels);
        QCOMPARE(layout.bitsPerSample, bits);
        QCOMPARE(layout.dataSize, qint64(samples.size()));

        // The capture is bare samples without any header, in the format of the file that receives
        // them.
        QBuffer captured(&insert);
        captured.open(QIODevice::ReadOnly);
        QByteArray result;
        QBuffer out(&result);
        out.open(QIODevice::WriteOnly);
        QVERIFY(!writeWithInsert(source, layout, captured, at, out));

        // The expected file is built anew from its parts, so comparing all the bytes also checks
        // the RIFF size, the data size and the padding.
        QCOMPARE(result, riff(before + chunk("data", expected) + after));
        QBuffer check(&result);
        check.open(QIODevice::ReadOnly);
        WaveLayout edited;
        QVERIFY(!readWaveLayout(check, edited));
        QCOMPARE(edited.dataSize, qint64(expected.size()));
    }

    // A writer that leaves out the pad byte after odd-sized samples: the
    // chunk after them is still found and kept whole.
    void missingPadByteBeforeNextChunk()
    {
        // Built by hand because chunk() would add the pad. The samples start at 12 + 24 + 8 = 44
        // and end at 47, so "LIST" sits on an odd offset, where a reader that skips a pad
        // unconditionally would miss its first letter.
        QByteArray file = riff(fmtChunk(1, 8000, 8) + "data" + le32(3) + "abc" + chunk("LIST", "INFOxy"));
        QBuffer source(&file);
        source.open(QIODevice::ReadOnly);
        WaveLayout layout;
        QVERIFY(!readWaveLayout(source, layout));
        QCOMPARE(layout.dataSize, qint64(3));
        QByteArray insert("xy");
        QBuffer captured(&insert);
        captured.open(QIODevice::ReadOnly);
        QByteArray result;
        QBuffer out(&result);
        out.open(QIODevice::WriteOnly);
        // Offset 3 is the end of the samples. The result has five bytes and, unlike the source,
        // the pad byte.
        QVERIFY(!writeWithInsert(source, layout, captured, 3, out));
        QCOMPARE(result, riff(fmtChunk(1, 8000, 8) + chunk("data", "abcxy") + chunk("LIST", "INFOxy")));
    }

    void headerPromisingMoreThanPresent()
    {
        const QByteArray samples("AAAABBBBCC");
        // The header promises 1000 bytes but ten follow. With blocks of 4 that makes two whole
        // ones, 8 bytes.
        QByteArray file = riff(fmtChunk(2, 8000, 16) + "data" + le32(1000) + samples);
        QBuffer source(&file);
        source.open(QIODevice::ReadOnly);
        WaveLayout layout;
        QVERIFY(!readWaveLayout(source, layout));
        QCOMPARE(layout.dataSize, qint64(8));  // whole blocks of what is there
        // The two leftover bytes must not be taken for a chunk to be copied behind the samples.
        QCOMPARE(layout.trailer, layout.fileSize);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("code");
        QTest::newRow("not riff") << QByteArray("hello world, not a wave") << int(ErrorCode::UnknownFormat);
        // From here on the RIFF header is good, so the format is recognised and what is missing or
        // cut short inside it counts as corruption.
        QTest::newRow("no fmt") << riff(chunk("data", "AAAA")) << int(ErrorCode::CorruptFile);
        QTest::newRow("no data") << riff(fmtChunk(1, 8000, 8)) << int(ErrorCode::CorruptFile);
        QTest::newRow("short fmt") << riff(chunk("fmt ", "abc") + chunk("data", "AA")) << int(ErrorCode::CorruptFile);
    }
    void refused()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        QBuffer source(&file);
        source.open(QIODevice::ReadOnly);
        WaveLayout layout;
        QCOMPARE(int(readWaveLayout(source, layout).code), code);
    }

    void timesAndFormats()
    {
        // Filled by hand, without a file: 44100 frames of 4 bytes are 176400 bytes a second, and
        // the data holds two seconds, 352800 bytes.
        WaveLayout l;
        l.formatTag = 1;
        l.rate = 44100;
        l.channels = 2;
        l.bitsPerSample = 16;
        l.blockAlign = 4;
        l.dataSize = 44100 * 4 * 2;
        // Times are in nanoseconds. One second gives 176400; five would give 882000, past the end.
        QCOMPARE(l.bytesAt(1000000000), qint64(44100 * 4));
        QCOMPARE(l.bytesAt(5000000000LL), l.dataSize);  // clamped to what there is
        QCOMPARE(l.nsOf(44100 * 4), qint64(1000000000));
        QCOMPARE(l.rawFormat(), QStringLiteral("S16LE"));
        // WAVE keeps 8-bit samples unsigned, hence U8 and not S8.
        l.bitsPerSample = 8;
        QCOMPARE(l.rawFormat(), QStringLiteral("U8"));
        l.formatTag = 3;
        l.bitsPerSample = 32;
        QCOMPARE(l.rawFormat(), QStringLiteral("F32LE"));
        l.formatTag = 0x55;  // MPEG audio in a WAVE: not ours to edit
        QVERIFY(l.rawFormat().isEmpty());
    }
};

QTEST_GUILESS_MAIN(WaveFileTest)
#include "test_wave_file.moc"
