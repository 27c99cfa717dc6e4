/*
 * Turns a medium's path, length and track count into short strings, without keeping any state.
 * AbrirMedio passes extensionOf's result to isVideoExtension to decide whether the video panel is
 * needed.
 */
#include "media_texts.h"

namespace sonarium::ui {

QString extensionOf(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    qsizetype separator = -1;
    for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        separator = std::max(separator, path.lastIndexOf(c));
    // A dot before the last separator belongs to a folder: "a.b/c" has its dot at 1 and its
    // separator at 3, so no extension.
    if (dot < 0 || dot < separator)
        return {};
    QString extension = path.mid(dot);
    for (QChar& c : extension) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return extension;
}

bool isVideoExtension(const QString& extension)
{
    // Exact comparison: relies on extensionOf having lowered the case.
    return extension == QLatin1String(".avi") || extension == QLatin1String(".mpg") ||
           extension == QLatin1String(".mov");
}

QString lengthText(std::uint32_t milliseconds)
{
    const std::uint32_t seconds = milliseconds / 1000;
    // 3725000 ms is 3725 s, shown as "1:2:5".
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60).arg(seconds % 60);
}

QString songsText(std::uint32_t tracks) { return QString::number(tracks) + QStringLiteral(" canciones"); }

QString cdMinutesText(std::uint32_t milliseconds)
{
    constexpr std::uint32_t kHour = 3600000, kMinute = 60000;
    if (milliseconds >= kHour)
        return QStringLiteral("1h") + QString::number((milliseconds - kHour) / kMinute) + QStringLiteral("min.");
    // Part minutes are dropped: 3599999 ms gives "59min.".
    return QString::number(milliseconds / kMinute) + QStringLiteral("min.");
}

}  // namespace sonarium::ui
