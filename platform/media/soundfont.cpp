#include "soundfont.h"

#include <QFileInfo>
#include <dlfcn.h>

namespace sonarium::media {

QString findSoundfont()
{
    const QByteArray chosen = qgetenv("SONARIUM_SOUNDFONT");
    if (!chosen.isEmpty()) {
        const QString path = QString::fromLocal8Bit(chosen);
        return QFileInfo(path).isFile() ? path : QString();
    }
    static const char* const kPlaces[] = {
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/soundfonts/default.sf2",
    };
    for (const char* place : kPlaces) {
        if (QFileInfo(QString::fromLatin1(place)).isFile())
            return QString::fromLatin1(place);
    }
    return {};
}

void loadSoundfontsOnThisThread()
{
    // The runtime is the C compiler's own, loaded with the synthesizer's
    // library (or before it, by another library of the program): looked up
    // rather than linked, it is left alone where there is none.
    using SetThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        set(1);
}

}  // namespace sonarium::media
