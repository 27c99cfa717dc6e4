#pragma once
// Which CD drive the CD-audio device uses, the table of contents of the disc
// in it, and its door. The environment variable SONARIUM_CD_DEVICE names
// another drive or a CD image (a .cue file); without it the system's default
// drive is used.

#include "device_error.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace sonarium::media {

inline constexpr const char* kCdDeviceVariable = "SONARIUM_CD_DEVICE";

struct CdDrive {
    QString path;          // the drive's device node, or the .cue of an image
    bool isImage = false;  // an image has no door: it is never ejected
};

// The drive to use; NoCdDrive when there is none or the one named does not
// exist. Cheap: the disc is not read.
DeviceError findCdDrive(CdDrive& out);

struct CdTrackInfo {
    int number = 0;          // as on the disc, from 1
    std::int32_t start = 0;  // first sector (1/75 s), from the start of the disc
    std::int32_t frames = 0; // length in sectors, up to the next track
    bool audio = false;
};

struct CdToc {
    std::vector<CdTrackInfo> tracks;  // in disc order

    const CdTrackInfo* track(int number) const;
    const CdTrackInfo* firstAudio() const;
    const CdTrackInfo* lastAudio() const;
};

// Reads the table of contents of the disc in the drive. NoDisc when the drive
// holds none (or answers no table); for an image, FileNotFound naming the
// missing data file, CorruptFile for an image libcdio cannot read.
// A disc without audio tracks is read all the same: the caller decides.
DeviceError readCdToc(const CdDrive& drive, CdToc& out);

// Opens the drive's door. CannotEject for an image or when the drive refuses.
DeviceError ejectCd(const CdDrive& drive);

}  // namespace sonarium::media
