/*
 * Reads a file's title tag with a blocking run of GStreamer's discoverer, bounded by a timeout;
 * any failure gives an empty string.
 */
#include "stream_title.h"

#include "gst_setup.h"

#include <QFile>
#include <gst/pbutils/pbutils.h>

namespace sonarium::media {

QString streamTitle(const QString& path, int timeoutMs)
{
    ensureGstreamer();
    GError* error = nullptr;
    GstDiscoverer* discoverer = gst_discoverer_new(GstClockTime(timeoutMs) * GST_MSECOND, &error);
    if (!discoverer) {
        g_clear_error(&error);
        return {};
    }
    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), &error);
    QString title;
    if (uri) {
        // Info can come back together with an error, so the result is tested on its own.
        if (GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri, &error)) {
            if (gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
                gchar* text = nullptr;
                const GstTagList* tags = gst_discoverer_info_get_tags(info);
                if (tags && gst_tag_list_get_string(tags, GST_TAG_TITLE, &text))
                    title = QString::fromUtf8(text).trimmed();
                // The tag list gave a copy of its own; without a title, text is still null, which
                // g_free accepts.
                g_free(text);
            }
            gst_discoverer_info_unref(info);
        }
        g_free(uri);
    }
    g_clear_error(&error);
    g_object_unref(discoverer);
    return title;
}

}  // namespace sonarium::media
