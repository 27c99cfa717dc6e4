// Values as a client reads them from the session bus. QtDBus hands a
// property's value over still wrapped: a variant in a QDBusVariant, a
// dictionary or a list of strings as a QDBusArgument to demarshal.
#pragma once

#include <QVariant>

namespace sonarium::test {

// The value with its wrappings taken off: variants opened, a dictionary
// (a{sv}) as a QVariantMap whose values are unwrapped in turn, a list of
// strings (as) as a QStringList. Anything else comes back as it is.
QVariant plainBusValue(const QVariant& value);

}  // namespace sonarium::test
