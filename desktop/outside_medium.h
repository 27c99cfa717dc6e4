#pragma once
// What a request from outside the window asks to open: a command-line
// argument (a path or a URI, as desktops pass them), a dropped URL or a URI
// from the desktop's player controls. Pure, so that a table can test it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace sonarium::desktop {

struct OutsideMedium {
    enum class Kind {
        None,         // nothing to open
        File,         // path: an absolute local path
        AudioCd,      // the audio CD, as the "CD audio" command opens it
        Unsupported,  // path: what was given, for the message
    };
    Kind kind = Kind::None;
    QString path;

    bool operator==(const OutsideMedium&) const = default;
};

// One argument: a cdda: URI is the audio CD; a file: URI is its local path
// (escapes decoded); another URI cannot be opened; anything else is a path,
// relative ones taken from workingDir.
OutsideMedium mediumFromArgument(const QString& argument, const QString& workingDir);

// The program's arguments without its own name: the first one counts.
OutsideMedium mediumFromArguments(const QStringList& arguments, const QString& workingDir);

// A URL handed over whole (dropped, or from the bus).
OutsideMedium mediumFromUrl(const QUrl& url);

// What a drop offers: only a local file, the first of the list, that is
// not a folder.
OutsideMedium mediumFromDrop(const QList<QUrl>& urls);

}  // namespace sonarium::desktop
