#pragma once
// The media the soak opens, and the ways a user or the desktop names them.
// The soak works on its own copy: a recording saved with Ctrl+G rewrites
// the wave it was made on, and the folder it was given must stay as it was.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace sonarium::soak {

class SoakMedia {
public:
    // Copies the playable files of `source` (and its audio CD image, if it
    // has one) into a private folder; one wave is copied again under a name
    // that a URI must escape.
    explicit SoakMedia(const QString& source);

    bool isEmpty() const { return files_.isEmpty(); }
    const QStringList& files() const { return files_; }
    QString folder() const { return dir_.path(); }
    // The CD image the player takes for its drive; empty without one.
    const QString& cdImage() const { return cdImage_; }

    QString randomFile() const;
    // A URI as the desktop hands it over: an escaped file: URI, the same
    // with "localhost", the audio CD when there is an image, and now and
    // then one the player cannot open.
    QString randomUri() const;
    // A command-line argument: all of randomUri(), plus plain paths,
    // absolute and relative to the working folder.
    QString randomArgument() const;

    // The one URI the soak gives that the player cannot open, and the
    // message that says so.
    static QString unsupportedUri();
    static QString unsupportedMessage();

private:
    QTemporaryDir dir_;
    QStringList files_;
    QString cdImage_;
};

}  // namespace sonarium::soak
