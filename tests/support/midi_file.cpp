/*
 * Builds Standard MIDI Files in memory, byte by byte, in two ways. A whole song goes through
 * standardMidiFileBytes, which sorts its notes into one timed track and which
 * writeStandardMidiFile saves to disk. Separate header, track and event builders let a test
 * assemble a file of its own from chosen parts. Both ways store times as differences between
 * absolute ticks, so events must be in time order when a track is written.
 */
#include "test_media.h"

#include <QSaveFile>

#include <algorithm>
#include <tuple>

namespace sonarium::test {

namespace {

void putBe32(QByteArray& out, uint32_t v) {
  out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}
void putBe16(QByteArray& out, uint16_t v) { out.append(char(v >> 8)).append(char(v)); }

struct Event {
  uint32_t tick;
  int order;  // at equal ticks: note offs first, so a repeated key is released before it sounds again
  QByteArray bytes;
};

// Takes the maximum over all notes because they may be in any order and a long early note can
// outlast later ones. Without notes the result is 0.
uint32_t lastNoteOff(const MidiSong& song) {
  uint32_t end = 0;
  for (const MidiNote& n : song.notes) end = std::max(end, n.startTick + n.lengthTicks);
  return end;
}

}  // namespace

MidiSong melodySong() {
  MidiSong song;
  song.division = 480;
  song.tempoUsPerQuarter = 500000;  // 120 bpm: a quarter is half a second
  song.program = 0;
  const uint8_t keys[] = {60, 64, 67, 72};
  for (int i = 0; i < 4; ++i) song.notes.push_back({uint32_t(i) * 480, 480, keys[i], 100, 0});
  song.endTick = 1920;
  return song;
}

// An endTick of 0 means the song ends with its last note. For melodySong, 1920 ticks * 500000 us /
// 480 / 1000 gives 2000 ms.
double midiSongMs(const MidiSong& song) {
  const uint32_t end = song.endTick ? song.endTick : lastNoteOff(song);
  return double(end) * song.tempoUsPerQuarter / song.division / 1000.0;
}

// Built from the low end by prepending, so 480 gives 0x60 first, then 0x83 in front of it: bytes
// 83 60. Zero still yields one byte, as the first group is written before the loop.
QByteArray midiVariableLength(uint32_t value) {
  // Groups of 7 bits, most significant first; all but the last byte have bit 7 set.
  QByteArray out;
  out.prepend(char(value & 0x7F));
  value >>= 7;
  while (value) {
    out.prepend(char(0x80 | (value & 0x7F)));
    value >>= 7;
  }
  return out;
}

QByteArray standardMidiFileBytes(const MidiSong& song) {
  std::vector<Event> events;
  QByteArray tempo("\xFF\x51\x03", 3);
  tempo.append(char(song.tempoUsPerQuarter >> 16)).append(char(song.tempoUsPerQuarter >> 8))
      .append(char(song.tempoUsPerQuarter));
  events.push_back({0, 0, tempo});
  // Order 1 puts the program change after the tempo but ahead of any note at tick 0, so the first
  // note already sounds with the right program.
  events.push_back({0, 1, QByteArray(1, char(0xC0)).append(char(song.program & 0x7F))});
  for (const MidiNote& n : song.notes) {
    const char ch = char(n.channel & 0x0F);
    QByteArray on, off;
    on.append(char(0x90 | ch)).append(char(n.key & 0x7F)).append(char(n.velocity & 0x7F));
    off.append(char(0x80 | ch)).append(char(n.key & 0x7F)).append(char(0x40));
    events.push_back({n.startTick, 3, on});
    events.push_back({n.startTick + n.lengthTicks, 2, off});
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return std::tie(a.tick, a.order) < std::tie(b.tick, b.order);
  });
  // The end is never earlier than the last event; otherwise the unsigned subtraction for the final
  // delta would wrap to a huge value.
  const uint32_t endTick = std::max(song.endTick ? song.endTick : lastNoteOff(song),
                                    events.empty() ? 0u : events.back().tick);

  QByteArray track;
  uint32_t now = 0;
  for (const Event& e : events) {
    track.append(midiVariableLength(e.tick - now)).append(e.bytes);
    now = e.tick;
  }
  // The explicit length 3 keeps the closing zero byte, which would otherwise be taken as the
  // string's terminator.
  track.append(midiVariableLength(endTick - now)).append("\xFF\x2F\x00", 3);

  QByteArray out("MThd", 4);
  putBe32(out, 6);
  putBe16(out, 0);  // format 0
  putBe16(out, 1);  // one track
  putBe16(out, song.division);
  out.append("MTrk", 4);
  putBe32(out, uint32_t(track.size()));
  out.append(track);
  return out;
}

QByteArray midiHeaderChunk(uint16_t format, uint16_t tracks, uint16_t division) {
  QByteArray out("MThd", 4);
  putBe32(out, 6);
  putBe16(out, format);
  putBe16(out, tracks);
  putBe16(out, division);
  return out;
}

// Events are written in the order given, without sorting, so their ticks must not decrease. No
// end-of-track is added: the caller passes midiEndOfTrack() as the last event where one is wanted.
QByteArray midiTrackChunk(const std::vector<MidiTrackEvent>& events) {
  QByteArray body;
  uint32_t now = 0;
  for (const MidiTrackEvent& e : events) {
    body.append(midiVariableLength(e.tick - now)).append(e.bytes);
    now = e.tick;
  }
  QByteArray out("MTrk", 4);
  putBe32(out, uint32_t(body.size()));
  return out.append(body);
}

QByteArray midiTempo(uint32_t usPerQuarter) {
  return QByteArray("\xFF\x51\x03", 3).append(char(usPerQuarter >> 16)).append(char(usPerQuarter >> 8))
      .append(char(usPerQuarter));
}

QByteArray midiEndOfTrack() { return QByteArray("\xFF\x2F\x00", 3); }

// A negative data2 leaves the second data byte out, as a program change needs: status 0xC0,
// channel 2, data1 5 gives C2 05.
QByteArray midiMessage(uint8_t status, uint8_t channel, uint8_t data1, int data2) {
  QByteArray out;
  out.append(char((status & 0xF0) | (channel & 0x0F))).append(char(data1 & 0x7F));
  if (data2 >= 0) out.append(char(data2 & 0x7F));
  return out;
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
// leaves an existing file as it was.
bool writeStandardMidiFile(const QString& path, const MidiSong& song, QString* error) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(standardMidiFileBytes(song)) < 0 || !f.commit()) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
    return false;
  }
  return true;
}

}  // namespace sonarium::test
