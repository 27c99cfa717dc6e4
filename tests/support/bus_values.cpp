/*
 * Strips D-Bus wrapping from a value by recursion, so that nested variants and dictionaries come
 * out as plain Qt types.
 */
#include "bus_values.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

namespace sonarium::test {

QVariant plainBusValue(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return plainBusValue(value.value<QDBusVariant>().variant());
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = value.value<QDBusArgument>();
        // The signature is checked before demarshalling, because the cast must name a type that
        // fits what the argument holds.
        if (arg.currentSignature() == QLatin1String("a{sv}")) {
            QVariantMap map = qdbus_cast<QVariantMap>(arg);
            for (auto it = map.begin(); it != map.end(); ++it)
                *it = plainBusValue(*it);
            return map;
        }
        if (arg.currentSignature() == QLatin1String("as"))
            return qdbus_cast<QStringList>(arg);
    }
    return value;
}

}  // namespace sonarium::test
