// The file device's picture: where it is drawn, a still picture made again
// for a new place, and the frames drawn and dropped.

#include "file_device.h"

#include <cstring>

namespace sonarium::media {

bool FileDevice::frameCounts(std::uint64_t& drawn, std::uint64_t& dropped) const
{
    return video_.frameCounts(drawn, dropped);
}

void FileDevice::onStreamingMessage(GstMessage* message)
{
    // Each video frame an element drops for being late is posted alone.
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_QOS)
        return;
    GstObject* by = GST_MESSAGE_SRC(message);
    if (!GST_IS_ELEMENT(by))
        return;
    // Only the picture's way: decoders, converters and the sink of video.
    const gchar* klass = gst_element_get_metadata(GST_ELEMENT(by), GST_ELEMENT_METADATA_KLASS);
    GstFormat format = GST_FORMAT_UNDEFINED;
    gst_message_parse_qos_stats(message, &format, nullptr, nullptr);
    if (format != GST_FORMAT_BUFFERS || !klass || !std::strstr(klass, "Video"))
        return;
    guint64 streamTime = GST_CLOCK_TIME_NONE;
    gst_message_parse_qos(message, nullptr, nullptr, &streamTime, nullptr, nullptr);
    video_.noteDropped(by, GST_CLOCK_TIME_IS_VALID(streamTime) ? static_cast<std::int64_t>(streamTime) : -1);
}

DeviceError FileDevice::setDisplayWindow(WindowHandle window)
{
    video_.setWindow(window);
    return hasVideo_ ? placeVideo() : DeviceError();
}

DeviceError FileDevice::setDisplayRect(const DisplayRect& rect)
{
    video_.setRect(rect);
    return hasVideo_ ? placeVideo() : DeviceError();
}

DeviceError FileDevice::placeVideo()
{
    bool moved = false;
    if (DeviceError e = video_.apply(moved))
        return e;
    if (mode_ == Mode::Playing) {
        video_.pictureMade();  // the next frame comes at the new size anyway
        return {};
    }
    // A still picture put where it already was needs nothing. One moved is
    // drawn again, or made anew for its new place, once the window is done:
    // a window's resize comes as several calls, each one a place of its own.
    if (moved && !refitQueued_) {
        refitQueued_ = true;
        callOnGui([this] {
            refitQueued_ = false;
            refreshPicture();
        });
    }
    return {};
}

void FileDevice::refreshPicture()
{
    if (mode_ != Mode::Playing && !fault() && !video_.pictureFits()) {
        // A still picture is made again for its new place by prerolling it
        // again.
        std::int64_t pos = 0;
        positionNs(pos);
        if (!atEnd_)
            seekPipeline(pos);
    }
    video_.pictureMade();
    video_.expose();
}

}  // namespace sonarium::media
