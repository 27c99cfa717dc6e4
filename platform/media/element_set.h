#pragma once
// Elements made for a pipeline before any bin holds them: made all or none,
// dropped when they go unused, and tried at READY to see whether they open
// their device.

#include <gst/gst.h>

#include <cstddef>
#include <initializer_list>
#include <span>

namespace sonarium::media {

// One element wanted: the factory that makes it, where the caller keeps it,
// and the name to give it (nullptr: GStreamer's own).
struct WantedElement {
    const char* factory;
    GstElement** into;
    const char* name = nullptr;
};

// Makes one element per wanted entry, in order, all or none. When every
// factory gives its element, each `into` holds it as gst_element_factory_make
// gives it, a new floating reference for a bin to take, and nullptr comes
// back. When a factory gives nothing, the elements already made are dropped,
// every `into` is left nullptr, and the name of that factory comes back.
[[nodiscard]] const char* makeElements(std::span<const WantedElement> wanted);
[[nodiscard]] inline const char* makeElements(std::initializer_list<WantedElement> wanted)
{
    return makeElements(std::span<const WantedElement>(wanted.begin(), wanted.size()));
}

// Drops an element that was made and never given to a bin: its floating
// reference is sunk and let go, which frees it. nullptr is left alone.
void dropNewElement(GstElement* element);

// Brings a new element (floating, or nullptr) to READY, where GStreamer's
// sources and sinks open their device or display, then back to NULL, and
// drops it. True when it got to READY.
bool reachesReady(GstElement* element);

}  // namespace sonarium::media
