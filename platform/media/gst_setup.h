#pragma once

#include <gst/gst.h>

namespace sonarium::media {

// Takes ownership of a newly made element: its floating reference becomes
// ours without adding one (an element already owned gains one). nullptr
// stays nullptr.
inline GstElement* takeOwnership(GstElement* element)
{
    return element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr;
}

// Initialises GStreamer once for the process; later calls do nothing.
void ensureGstreamer();

}  // namespace sonarium::media
