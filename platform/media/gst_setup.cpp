/*
 * Initialises GStreamer behind a once flag, so threads arriving together wait for it.
 */
#include "gst_setup.h"

#include <gst/gst.h>
#include <mutex>

namespace sonarium::media {

void ensureGstreamer()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

}  // namespace sonarium::media
