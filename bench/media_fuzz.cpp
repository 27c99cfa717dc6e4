// bench_media_fuzz MEDIA_DIR COUNT [SEED] [FIRST]
//
// Mutated real media through the player component: COUNT files, taken in
// turn from the tests' media of each kind (wave, MP3, MIDI, AVI, MPEG,
// QuickTime) and mutated at random (bytes changed, the file cut short,
// chunks and headers duplicated, swapped or given other sizes), each opened,
// played for a moment, sought, stepped and closed. Each must play or give
// the device layer's message (in Spanish) for what failed, every request
// within the open's time limit, and the threads of the process must come
// back to what they were once it is closed. Run in the test desktop, under
// the sanitizer build, whose leak check looks at the whole run at its end.
//
// File N's mutations come from SEED and N alone: FIRST starts the run at
// file FIRST, to repeat one. The file being tried is kept as
// MEDIA_DIR/../media-fuzz/actual.EXT, so a crash leaves it behind.

#include "application.h"
#include "device_error.h"
#include "exception.h"
#include "media_control.h"
#include "thread_count.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace sonarium;
using vcl::TMediaControl;

namespace {

// The open's own bound; no request may hold the player longer.
constexpr qint64 kRequestLimitMs = 15000;
// How long a file plays before it is sought.
constexpr int kPlayMs = 300;

struct Kind {
    const char* name;
    QStringList sources;  // of the tests' media
    const char* extension;
    // Where chunks and headers start, and how many bytes before the word
    // they start (a QuickTime atom's size comes before its name).
    std::vector<QByteArray> markers;
    int markerBack = 0;
};

QByteArray bytes(const char* s, int n) { return QByteArray(s, n); }

std::vector<Kind> kinds()
{
    return {
        {"WAV", {"tone_stereo16.wav", "tone_mono8.wav"}, "wav", {"RIFF", "fmt ", "data", "LIST"}},
        {"MP3", {"tone.mp3", "tone_xing.mp3"}, "mp3", {"ID3", "Xing", "Info", bytes("\xff\xfb", 2), bytes("\xff\xfa", 2)}},
        {"MIDI", {"melody.mid"}, "mid", {"MThd", "MTrk", bytes("\xff\x51\x03", 3), bytes("\xff\x2f\x00", 3)}},
        {"AVI", {"clip.avi", "clip_silent.avi"}, "avi", {"RIFF", "LIST", "strh", "strf", "movi", "idx1", "00dc", "01wb"}},
        {"MPEG",
         {"clip.mpg"},
         "mpg",
         {bytes("\0\0\1\xba", 4), bytes("\0\0\1\xbb", 4), bytes("\0\0\1\xe0", 4), bytes("\0\0\1\xc0", 4),
          bytes("\0\0\1\xb3", 4), bytes("\0\0\1\x00", 4)}},
        {"MOV", {"clip.mov"}, "mov", {"ftyp", "moov", "mdat", "trak", "mvhd", "tkhd", "stsd", "stsz", "stco", "stts"}, 4},
    };
}

using Random = std::mt19937_64;

qsizetype below(Random& r, qsizetype n) { return n <= 0 ? 0 : qsizetype(r() % quint64(n)); }

// Where the kind's markers are in the file.
std::vector<qsizetype> markersIn(const QByteArray& file, const Kind& kind)
{
    std::vector<qsizetype> at;
    for (const QByteArray& m : kind.markers)
        for (qsizetype i = file.indexOf(m); i >= 0; i = file.indexOf(m, i + 1))
            at.push_back(std::max<qsizetype>(0, i - kind.markerBack));
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

// A chunk or header: from a marker to the next one (at most 64 KiB).
std::pair<qsizetype, qsizetype> piece(Random& r, const QByteArray& file, const std::vector<qsizetype>& at)
{
    if (at.empty()) {
        const qsizetype start = below(r, file.size());
        return {start, std::min<qsizetype>(file.size() - start, 1 + below(r, 512))};
    }
    const std::size_t i = std::size_t(below(r, qsizetype(at.size())));
    const qsizetype start = at[i];
    const qsizetype end = i + 1 < at.size() ? at[i + 1] : file.size();
    return {start, std::min<qsizetype>(end - start, 64 * 1024)};
}

QByteArray mutate(QByteArray file, const Kind& kind, Random& r, QStringList& done)
{
    const int count = 1 + int(below(r, 3));
    for (int n = 0; n < count && !file.isEmpty(); ++n) {
        const std::vector<qsizetype> at = markersIn(file, kind);
        switch (below(r, 6)) {
        case 0: {  // bytes changed here and there
            const int changes = 1 + int(below(r, 32));
            for (int i = 0; i < changes; ++i)
                file[below(r, file.size())] = char(r());
            done << QStringLiteral("bytes");
            break;
        }
        case 1:  // cut short
            file.truncate(below(r, file.size()));
            done << QStringLiteral("corte");
            break;
        case 2: {  // a chunk or header twice
            const auto [start, length] = piece(r, file, at);
            const QByteArray copy = file.mid(start, length);
            const qsizetype to = at.empty() || below(r, 2) ? start + length : at[std::size_t(below(r, qsizetype(at.size())))];
            file.insert(to, copy);
            done << QStringLiteral("duplicado");
            break;
        }
        case 3: {  // two chunks or headers swapped
            auto a = piece(r, file, at);
            auto b = piece(r, file, at);
            if (a.first > b.first)
                std::swap(a, b);
            if (a.first + a.second > b.first || a.first == b.first)
                break;
            const QByteArray first = file.mid(a.first, a.second);
            const QByteArray second = file.mid(b.first, b.second);
            file = file.left(a.first) + second + file.mid(a.first + a.second, b.first - a.first - a.second) + first +
                   file.mid(b.first + b.second);
            done << QStringLiteral("intercambio");
            break;
        }
        case 4: {  // a header's size or fields made up
            const auto [start, length] = piece(r, file, at);
            const qsizetype where = std::min(file.size() - 1, start + (kind.markerBack ? 0 : 4) + below(r, 8));
            for (qsizetype i = where; i < std::min({file.size(), where + 4, start + length + 4}); ++i)
                file[i] = char(below(r, 3) == 0 ? 0xFF : below(r, 2) ? 0 : r());
            done << QStringLiteral("cabecera");
            break;
        }
        default: {  // a chunk or header taken out
            const auto [start, length] = piece(r, file, at);
            file.remove(start, length);
            done << QStringLiteral("quitado");
            break;
        }
        }
    }
    return file;
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Whether TEXT is the device layer's text for one of its errors.
bool isLayerText(const QString& text)
{
    for (int code = 1; code <= int(media::kLastErrorCode); ++code)
        if (text.startsWith(media::errorText(code)))
            return true;
    return false;
}

struct Figures {
    int tried = 0;
    int played = 0;       // opened, and every request answered
    int openMessage = 0;  // the open gave its message
    int laterMessage = 0; // opened; a later request gave its message
    int badMessage = 0;   // a failure without the layer's text, or not told once
    int slow = 0;         // a request past the limit
    int threadsLeft = 0;
    qint64 longestMs = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    vcl::TApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_media_fuzz CARPETA_DE_MEDIOS CANTIDAD [SEMILLA] [PRIMERO]\n");
        return 2;
    }
    const QDir media(QString::fromLocal8Bit(argv[1]));
    const int count = atoi(argv[2]);
    const quint64 seed = argc > 3 ? QString::fromLocal8Bit(argv[3]).toULongLong() : 1;
    const int first = argc > 4 ? atoi(argv[4]) : 0;
    const QString work = QDir(media.absoluteFilePath(QStringLiteral(".."))).absoluteFilePath(QStringLiteral("media-fuzz"));
    QDir().mkpath(work);

    const std::vector<Kind> all = kinds();
    std::vector<std::vector<QByteArray>> originals(all.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        for (const QString& name : all[k].sources) {
            QFile f(media.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "falta %s\n", qPrintable(f.fileName()));
                return 2;
            }
            originals[k].push_back(f.readAll());
        }
    }
    std::printf("semilla %llu, %d archivos desde el %d\n", static_cast<unsigned long long>(seed), count, first);

    QWidget window;
    window.resize(320, 240);
    window.show();
    std::vector<Figures> figures(all.size());
    int problems = 0;
    const int threadsBefore = sonarium::test::threadCount();

    for (int n = first; n < first + count; ++n) {
        const std::size_t k = std::size_t(n) % all.size();
        const Kind& kind = all[k];
        Random r(seed * 1000003u + quint64(n));
        const QByteArray& original = originals[k][std::size_t(below(r, qsizetype(originals[k].size())))];
        QStringList done;
        const QByteArray mutated = mutate(original, kind, r, done);
        const QString path = work + QStringLiteral("/actual.") + QLatin1String(kind.extension);
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(mutated) != mutated.size()) {
                std::fprintf(stderr, "no se puede escribir %s\n", qPrintable(path));
                return 2;
            }
        }

        Figures& fig = figures[k];
        ++fig.tried;
        TMediaControl c;
        c.SetDisplay(&window);
        QStringList told;
        QObject::connect(&c, &TMediaControl::Failed, &c, [&told](const QString& t) { told << t; });
        QStringList raised;
        bool slow = false;
        const auto request = [&](const char* what, const std::function<void()>& f) {
            QElapsedTimer t;
            t.start();
            try {
                f();
            } catch (const vcl::EMCIDeviceError& e) {
                raised << e.Message();
            }
            const qint64 ms = t.elapsed();
            fig.longestMs = std::max(fig.longestMs, ms);
            if (ms > kRequestLimitMs) {
                slow = true;
                std::printf("  %d %s: %s tardó %lld ms\n", n, kind.name, what, static_cast<long long>(ms));
            }
        };

        c.SetFileName(path);
        bool opened = false;
        request("abrir", [&] {
            c.Open();
            opened = true;
        });
        if (opened) {
            request("reproducir", [&] { c.Play(); });
            runEventsFor(kPlayMs);
            request("buscar", [&] { c.SetPosition(c.Length() / 2); });
            if (c.CanStep())
                request("avanzar", [&] { c.Step(); });
            request("detener", [&] { c.Stop(); });
            request("cerrar", [&] { c.Close(); });
        }

        bool wellTold = told == raised;
        for (const QString& t : raised)
            wellTold = wellTold && isLayerText(t);
        if (!opened)
            wellTold = wellTold && raised.size() == 1;
        if (!wellTold) {
            ++fig.badMessage;
            std::printf("  %d %s: mensajes %s / %s\n", n, kind.name, qPrintable(told.join(QLatin1String(" | "))),
                        qPrintable(raised.join(QLatin1String(" | "))));
        }
        if (!opened)
            ++fig.openMessage;
        else if (!raised.isEmpty())
            ++fig.laterMessage;
        else
            ++fig.played;
        if (slow)
            ++fig.slow;

        // Every thread of the device ends once it is closed (the toolkit's
        // and GStreamer's idle pool threads aside).
        QElapsedTimer waited;
        waited.start();
        bool back = false;
        while (!(back = (g_thread_pool_stop_unused_threads(), sonarium::test::threadCount() <= threadsBefore)) &&
               waited.elapsed() < 10000)
            runEventsFor(20);
        if (!back) {
            ++fig.threadsLeft;
            std::printf("  %d %s: %d hilos, antes %d\n", n, kind.name, sonarium::test::threadCount(), threadsBefore);
        }
        const bool problem = !wellTold || slow || !back;
        problems += problem;
        if (problem) {
            std::printf("  %d %s: mutaciones %s\n", n, kind.name, qPrintable(done.join(QLatin1Char(' '))));
            QFile::remove(work + QStringLiteral("/problema-%1.%2").arg(n).arg(QLatin1String(kind.extension)));
            QFile::copy(path, work + QStringLiteral("/problema-%1.%2").arg(n).arg(QLatin1String(kind.extension)));
        }
        if ((n - first + 1) % 60 == 0)
            std::printf("%d archivos\n", n - first + 1);
    }

    std::printf("\n| tipo | archivos | se reproducen | mensaje al abrir | mensaje después | mensaje mal dado | "
                "petición > %lld ms | hilos de más | petición más larga (ms) |\n|---|---|---|---|---|---|---|---|---|\n",
                static_cast<long long>(kRequestLimitMs));
    for (std::size_t k = 0; k < all.size(); ++k) {
        const Figures& f = figures[k];
        std::printf("| %s | %d | %d | %d | %d | %d | %d | %d | %lld |\n", all[k].name, f.tried, f.played, f.openMessage,
                    f.laterMessage, f.badMessage, f.slow, f.threadsLeft, static_cast<long long>(f.longestMs));
    }
    return problems ? 1 : 0;
}
