/*
 * Answers the root interface's properties from the constants in desktop_names.h, and hands its two
 * calls to the service's request queue, which the player interface shares.
 */
#include "mpris_root.h"

#include "desktop_names.h"
#include "mpris_service.h"

namespace sonarium::desktop {

namespace {

template <std::size_t N>
QStringList listOf(const std::array<const char*, N>& items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromLatin1(item);
    return list;
}

}  // namespace

MprisRoot::MprisRoot(MprisService* service) : QDBusAbstractAdaptor(service), service_(service) {}

// Read as UTF-8, so the identity may hold non-ASCII characters; the other names here are read as
// Latin-1.
QString MprisRoot::identity() const { return QString::fromUtf8(names::kIdentity); }
QString MprisRoot::desktopEntry() const { return QString::fromLatin1(names::kDesktopEntry); }
QStringList MprisRoot::supportedUriSchemes() const { return listOf(names::kUriSchemes); }
QStringList MprisRoot::supportedMimeTypes() const { return listOf(names::kMimeTypes); }

void MprisRoot::Raise() { service_->later([s = service_] { s->raiseWindow(); }); }
void MprisRoot::Quit() { service_->later([s = service_] { s->quit(); }); }

}  // namespace sonarium::desktop
