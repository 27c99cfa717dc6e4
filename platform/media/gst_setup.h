#pragma once

namespace sonarium::media {

// Initialises GStreamer once for the process; later calls do nothing.
void ensureGstreamer();

}  // namespace sonarium::media
