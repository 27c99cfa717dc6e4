/*
 * Strings of label and pattern pairs separated by |, so each label needs its pattern: kMIDI splits
 * into four pieces, making two pairs.
 */
#pragma once
// The open-file dialog's filters, one per open command.

namespace sonarium::ui::filters {

inline constexpr const char* kSonido =
    "Archivos de audio (*.wav)|*.wav|Archivos MP3|*.mp3|Todos los archivos (*.*)|*.*";
inline constexpr const char* kMIDI = "Archivos MIDI (*.mid)|*.mid|Todos los archivos (*.*)|*.*";
inline constexpr const char* kVideo =
    "Archivos de vídeo (*.avi)|*.avi|Archivos mpeg|*.mpg|Archivos movie|*.mov|Todos los archivos (*.*)|*.*";
// Puts the all-files pair first, whereas the other three strings end with it.
inline constexpr const char* kAbrir =
    "Todos los archivos (*.*)|*.*|Archivos de audio (*.wav)|*.wav|Archivos MIDI (*.mid)|*.mid|"
    "Archivos de vídeo (*.avi)|*.avi|Archivos mpeg|*.mpg|Archivos movie|*.mov|Archivos MP3|*.mp3";

}  // namespace sonarium::ui::filters
