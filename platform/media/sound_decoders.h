#pragma once
// Which decoder plays MPEG audio (MP3 and its kin, alone or in a film).
//
// GStreamer has two at the same rank, and its automatic decoding then takes
// the one first by name: the one of the large general codec library, whose
// loading alone costs some 70 ms of CPU at the first open and whose decoding
// costs a third more than the dedicated MPEG audio decoder's. Both decode
// the same stream to the same sound.

namespace sonarium::media {

// Puts the dedicated MPEG audio decoder first for every pipeline made from
// then on in this process. Once per process; nothing changes where that
// decoder is not installed.
void preferMpegAudioDecoder();

}  // namespace sonarium::media
