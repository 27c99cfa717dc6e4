#pragma once
// The names the desktop knows the player by: its bus name and object, its
// desktop entry, and what it offers to open. The desktop entry,
// app/org.sonarium.Sonarium.desktop, is named kDesktopEntry and lists the same
// URI schemes and types; a test holds the two together.

#include <array>

namespace sonarium::desktop::names {

inline constexpr const char* kBusName = "org.mpris.MediaPlayer2.sonarium";
inline constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
inline constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
inline constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// Each medium opened gets its own track object under this path.
inline constexpr const char* kTrackPathPrefix = "/net/velmoraz/sonarium/pista/";

inline constexpr const char* kIdentity = "Velmoraz - Sonarium";
inline constexpr const char* kDesktopEntry = "org.sonarium.Sonarium";
inline constexpr const char* kCdTitle = "CD audio";

inline constexpr const char* kFileScheme = "file";
inline constexpr const char* kCdScheme = "cdda";
inline constexpr std::array<const char*, 2> kUriSchemes{kFileScheme, kCdScheme};

// What the open dialogs offer (wave, MP3, MIDI, AVI, MPEG, QuickTime) and the
// audio CD, as the desktop names them.
inline constexpr std::array<const char*, 9> kMimeTypes{
    "audio/x-wav", "audio/wav",      "audio/mpeg",      "audio/midi",          "audio/x-midi",
    "video/x-msvideo", "video/mpeg", "video/quicktime", "x-content/audio-cdda"};

}  // namespace sonarium::desktop::names
