#pragma once
// The texts the player derives from a medium: its extension, its length for
// the status bar, and the CD's songs and minutes.

#include <QString>
#include <cstdint>

namespace sonarium::ui {

// The name's extension, lower case (ASCII letters only), with its dot: the
// text from the last "." provided that dot comes after the last path
// separator; empty otherwise.
QString extensionOf(const QString& path);

// .avi, .mpg and .mov are prepared as video.
bool isVideoExtension(const QString& extension);

// The medium's length as hours, minutes and seconds without leading zeros:
// "0:3:5" for 3 min 5 s.
QString lengthText(std::uint32_t milliseconds);

// "12 canciones".
QString songsText(std::uint32_t tracks);

// The CD's minutes: "59min.", or "1h15min." from an hour on.
QString cdMinutesText(std::uint32_t milliseconds);

}  // namespace sonarium::ui
