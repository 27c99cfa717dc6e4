/*
 * Fills a temporary folder with copies of the source's media and draws random files, URIs and
 * command-line arguments from them. The constructor does the copying, and files_ and cdImage_ name
 * only what was copied. The random choices build on each other: randomArgument() on randomUri(),
 * and both on randomFile().
 */
#include "soak_media.h"

#include "soak_support.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <cstdio>

namespace sonarium::soak {

namespace {

const QStringList kPlayable = {"*.wav", "*.mp3", "*.mid", "*.avi", "*.mpg", "*.mov"};
// The test media's audio CD: the cue names its bin beside it.
const QString kCdCue = QStringLiteral("cd_audio.cue");
const QString kCdBin = QStringLiteral("cd_audio.bin");
// Spaces, a non-ASCII letter, '#' and '%': each must be escaped in a URI.
const QString kEscapedName = QStringLiteral("canción #1 al 100%.wav");

bool copy(const QDir& from, const QDir& to, const QString& name, const QString& as)
{
    if (QFile::copy(from.absoluteFilePath(name), to.absoluteFilePath(as)))
        return true;
    std::fprintf(stderr, "no se puede copiar %s\n", qPrintable(from.absoluteFilePath(name)));
    return false;
}

}  // namespace

SoakMedia::SoakMedia(const QString& source)
{
    const QDir from(source);
    const QDir to(dir_.path());
    // Returning here leaves the list empty, which isEmpty() tells; randomFile() must not be called
    // then, as it indexes into files_.
    if (!dir_.isValid() || !from.exists())
        return;
    for (const QString& name : from.entryList(kPlayable, QDir::Files))
        if (copy(from, to, name, name))
            files_ << to.absoluteFilePath(name);
    const QStringList waves = from.entryList({"*.wav"}, QDir::Files);
    if (!waves.isEmpty() && copy(from, to, waves.first(), kEscapedName))
        files_ << to.absoluteFilePath(kEscapedName);
    if (from.exists(kCdCue) && from.exists(kCdBin) && copy(from, to, kCdCue, kCdCue) && copy(from, to, kCdBin, kCdBin))
        cdImage_ = to.absoluteFilePath(kCdCue);
}

QString SoakMedia::randomFile() const { return files_[pick(files_.size())]; }

QString SoakMedia::unsupportedUri() { return QStringLiteral("http://ejemplo.invalid/tono.wav"); }

QString SoakMedia::unsupportedMessage()
{
    return QStringLiteral("No se puede abrir «%1»: el reproductor solo abre archivos de este equipo y el CD de audio.")
        .arg(unsupportedUri());
}

QString SoakMedia::randomUri() const
{
    // Of 20 values, 0 gives the URI that cannot be opened, 1 to 3 the CD and 4 to 6 a file with
    // "localhost". Without a CD image 1 to 3 fall through to "localhost" as well.
    const int n = pick(20);
    if (n == 0)
        return unsupportedUri();
    if (n < 4 && !cdImage_.isEmpty())
        return QStringLiteral("cdda://");
    QUrl url = QUrl::fromLocalFile(randomFile());
    if (n < 7)
        url.setHost(QStringLiteral("localhost"));
    // kEscapedName comes out as canci%C3%B3n%20%231%20al%20100%25.wav.
    return url.toString(QUrl::FullyEncoded);
}

QString SoakMedia::randomArgument() const
{
    switch (pick(3)) {
    case 0: return randomFile();
    case 1: return QDir::current().relativeFilePath(randomFile());  // read against the working folder
    default: return randomUri();
    }
}

}  // namespace sonarium::soak
