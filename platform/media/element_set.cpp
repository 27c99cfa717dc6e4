/*
 * Makes elements as a set, and drops or tries out those no bin holds yet. Freeing relies on
 * sinking the floating reference first, so that one unref is the last.
 */
#include "element_set.h"

#include "gst_setup.h"

namespace sonarium::media {

const char* makeElements(std::span<const WantedElement> wanted)
{
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        *wanted[i].into = gst_element_factory_make(wanted[i].factory, wanted[i].name);
        if (*wanted[i].into)
            continue;
        // Runs over all entries, as those after i still hold whatever the caller had there. If the
        // second of three fails, the first is dropped and all three become nullptr.
        for (std::size_t j = 0; j < wanted.size(); ++j) {
            if (j < i)
                dropNewElement(*wanted[j].into);
            *wanted[j].into = nullptr;
        }
        return wanted[i].factory;
    }
    return nullptr;
}

void dropNewElement(GstElement* element)
{
    if (element)
        gst_object_unref(takeOwnership(element));
}

bool reachesReady(GstElement* element)
{
    if (!element)
        return false;
    // Sunk first: the one unref at the end frees it.
    takeOwnership(element);
    const bool ok = gst_element_set_state(element, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    // Needed even after a failure: an element must be in NULL before its last reference goes.
    gst_element_set_state(element, GST_STATE_NULL);
    gst_object_unref(element);
    return ok;
}

}  // namespace sonarium::media
