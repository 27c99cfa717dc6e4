/*
 * Turns the given text into a URL and hands only a valid one to the desktop.
 */
#include "open_url.h"

#include <QDesktopServices>
#include <QUrl>

namespace sonarium::vcl {

bool OpenUrl(const QString& address)
{
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace sonarium::vcl
