/*
 * Raises the rank of one decoder factory in GStreamer's registry, once per process, so that
 * automatic decoding prefers it.
 */
#include "sound_decoders.h"

#include "gst_names.h"
#include "gst_setup.h"

#include <gst/gst.h>
#include <mutex>

namespace sonarium::media {

void preferMpegAudioDecoder()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ensureGstreamer();
        GstPluginFeature* decoder =
            gst_registry_find_feature(gst_registry_get(), gst_names::kMpegAudioDecoder, GST_TYPE_ELEMENT_FACTORY);
        if (!decoder)
            return;
        // Only ever raised: a rank someone set higher on purpose stays.
        if (gst_plugin_feature_get_rank(decoder) < GST_RANK_PRIMARY)
            gst_plugin_feature_set_rank(decoder, GST_RANK_PRIMARY);
        // The lookup handed over a reference; the registry keeps the feature, and its new rank,
        // without it.
        gst_object_unref(decoder);
    });
}

}  // namespace sonarium::media
