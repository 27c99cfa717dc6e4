// Takes the addresses handed to the desktop for a scheme, in place of the
// desktop's own handler (QDesktopServices::setUrlHandler(scheme, &catcher,
// "open")).
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace sonarium::test {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    Q_INVOKABLE void open(const QUrl& url) { urls << url; }
};

}  // namespace sonarium::test
