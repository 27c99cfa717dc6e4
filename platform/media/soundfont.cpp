#include "soundfont.h"

#include <QFileInfo>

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

}  // namespace sonarium::media
