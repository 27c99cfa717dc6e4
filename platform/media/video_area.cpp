/*
 * Directs playbin's picture into a child window kept by VideoWindow and counts the frames that
 * reach the sink or are dropped. attach() comes first: it installs the sink, hooks a pad probe on
 * the element that draws and makes the first placement. setWindow() and setRect() only store
 * values, which take effect at the next apply(). The probe runs on a streaming thread, so the
 * counters are atomic, and the list of drops has its own lock. holdPicture() and releasePicture()
 * bracket a seek back, so that frames sent twice are counted once.
 */
#include "video_area.h"

#include "gst_names.h"
#include "gst_setup.h"
#include "media_outputs.h"

#include <gst/video/videooverlay.h>

namespace sonarium::media {

VideoArea::~VideoArea() { release(); }

void VideoArea::attach(GstElement* playbin, WindowHandle window, const std::optional<DisplayRect>& rect)
{
    playbin_ = playbin;
    window_ = window;
    if (rect)
        setRect(*rect);
    if (GstElement* sink = makeVideoSink(videoOutput())) {
        sink_ = takeOwnership(sink);
        g_object_set(playbin_, gst_names::kPropVideoSink, sink_, nullptr);
        countFrames();
        if (videoSinkConverts(videoOutput()))
            g_object_set(playbin_, gst_names::kPropFlags, gst_names::kPlaybinFlags | gst_names::kPlaybinNativeVideo,
                         nullptr);
    }
    // The sink must not take the keyboard and mouse of the window it draws
    // into, or the window's shortcuts stop working over the video.
    gst_video_overlay_handle_events(GST_VIDEO_OVERLAY(playbin_), FALSE);
    videoWindow_.onUncovered([this] { expose(); });
    // Until the streams are known, a picture may come.
    hasVideo_ = true;
    bool moved = false;
    apply(moved);
}

void VideoArea::setVideo(bool hasVideo, int width, int height)
{
    hasVideo_ = hasVideo;
    videoWidth_ = width;
    videoHeight_ = height;
    if (!hasVideo_)
        videoWindow_.destroy();
}

DeviceError VideoArea::apply(bool& moved)
{
    moved = false;
    if (!playbin_)
        return {};
    WindowHandle target = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool scale = true;
    if (window_ != 0) {
        // This call both proves that the window still exists and gives the default area, the whole
        // of it at 0, 0.
        if (!videoWindow_.sizeOf(window_, width, height)) {
            window_ = 0;  // a window that does not exist is forgotten
            videoWindow_.destroy();
            return ErrorCode::InvalidWindow;
        }
        // With a natural-size rectangle at 10, 20 and a 320x240 picture, the area is 10, 20, 320,
        // 240, unscaled. While the picture's size is unknown, neither branch applies to such a
        // rectangle and the whole window is used.
        if (rectSet_ && rect_.naturalSize() && videoWidth_ > 0) {
            x = rect_.left;
            y = rect_.top;
            width = videoWidth_;
            height = videoHeight_;
            scale = false;
        } else if (rectSet_ && !rect_.naturalSize()) {
            x = rect_.left;
            y = rect_.top;
            width = std::max(rect_.right - rect_.left, 1);
            height = std::max(rect_.bottom - rect_.top, 1);
        }
        target = videoWindow_.place(window_, x, y, width, height);
    } else {
        videoWindow_.destroy();
    }
    setVideoSinkSize(sink_, scale ? width : 0, scale ? height : 0);
    // place() returns the same handle while it can move its window, so the sink is told only when
    // that handle changes.
    if (target != placed_.window)
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(playbin_), static_cast<guintptr>(target));
    const Placement now{target, x, y, width, height, scale};
    moved = now != placed_;
    placed_ = now;
    return {};
}

void VideoArea::expose()
{
    if (playbin_ && hasVideo_)
        gst_video_overlay_expose(GST_VIDEO_OVERLAY(playbin_));
}

namespace {

// The element that draws: the sink itself, or the sink inside our bin.
GstElement* drawingSink(GstElement* sink)
{
    // Either way the caller gets a reference it has to drop; the result is null when the bin
    // yields no sink.
    if (!GST_IS_BIN(sink))
        return GST_ELEMENT(gst_object_ref(sink));
    GstElement* drawing = nullptr;
    GstIterator* it = gst_bin_iterate_sinks(GST_BIN(sink));
    GValue item = G_VALUE_INIT;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK)
        drawing = GST_ELEMENT(gst_object_ref(g_value_get_object(&item)));
    g_value_unset(&item);
    gst_iterator_free(it);
    return drawing;
}

}  // namespace

// The sink's own counts go back to nothing at every flush and pause, so the
// frames are counted here: each one that reaches the drawing sink, and each
// one an element drops for being late (it says so on the bus).
void VideoArea::countFrames()
{
    drawing_ = drawingSink(sink_);
    if (!drawing_)
        return;
    GstPad* pad = gst_element_get_static_pad(drawing_, "sink");
    if (!pad)
        return;
    // The probe stays on the pad beyond this call, so it reaches the object through the gate,
    // which unhook() closes.
    gate_ = std::make_shared<CallGate>(this);
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer gate) {
            const GstClockTime pts = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
            CallGate::of(gate).pass<VideoArea>([pts](VideoArea* self) { self->reached(pts); });
            return GST_PAD_PROBE_OK;
        },
        CallGate::hold(gate_), &CallGate::release);
    gst_object_unref(pad);
}

void VideoArea::reached(GstClockTime pts)
{
    // Noted during a hold too: releasePicture() compares it with the frame on show before.
    lastPts_ = GST_CLOCK_TIME_IS_VALID(pts) ? static_cast<std::int64_t>(pts) : -1;
    if (!held_)
        ++reachedSink_;
}

void VideoArea::noteDropped(GstObject* by, std::int64_t streamTimeNs)
{
    const bool bySink = by == GST_OBJECT(drawing_);
    ++dropped_;
    if (bySink)
        ++droppedBySink_;
    std::lock_guard guard(dropsLock_);
    drops_.push_back({streamTimeNs, bySink});
    // A drop pushed out here stays in the count but can no longer be taken back.
    if (drops_.size() > kDropsKept)
        drops_.pop_front();
}

void VideoArea::sentFrom()
{
    std::lock_guard guard(dropsLock_);
    drops_.clear();
}

std::int64_t VideoArea::pictureTime() const
{
    const std::int64_t pts = lastPts_;
    if (!drawing_ || !hasVideo_ || pts < 0)
        return -1;
    GstPad* pad = gst_element_get_static_pad(drawing_, "sink");
    if (!pad)
        return -1;
    std::int64_t time = -1;
    // The segment maps the buffer's time to stream time: with a start of 1 h and a time of 0, a
    // PTS of 1 h 2 s is 2 s. A PTS outside the segment leaves -1.
    if (GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0)) {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        const guint64 stream = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, static_cast<guint64>(pts));
        if (GST_CLOCK_TIME_IS_VALID(stream))
            time = static_cast<std::int64_t>(stream);
        gst_event_unref(event);
    }
    gst_object_unref(pad);
    return time;
}

namespace {

void showPrerollFrame(GstElement* drawing, bool show)
{
    if (drawing && g_object_class_find_property(G_OBJECT_GET_CLASS(drawing), gst_names::kPropShowPrerollFrame))
        g_object_set(drawing, gst_names::kPropShowPrerollFrame, show ? TRUE : FALSE, nullptr);
}

}  // namespace

void VideoArea::holdPicture(std::int64_t atNs)
{
    if (!drawing_ || held_)
        return;
    heldPts_ = lastPts_;
    held_ = true;
    showPrerollFrame(drawing_, false);
    std::lock_guard guard(dropsLock_);
    // With atNs at 5 s, a drop at 4 s stays counted, one by a decoder at 6 s takes 1 off dropped_,
    // and one by the sink at 7 s takes 1 off all three counters, which leaves the drawn count as
    // it was. A drop of unknown time, -1, stays counted for any atNs from 0 up.
    for (const Drop& drop : drops_) {
        if (drop.streamTimeNs < atNs)
            continue;
        --dropped_;
        // A frame the sink dropped had reached it, and reaches it again.
        if (drop.bySink) {
            --droppedBySink_;
            --reachedSink_;
        }
    }
    drops_.clear();
}

void VideoArea::releasePicture()
{
    if (!held_)
        return;
    showPrerollFrame(drawing_, true);
    held_ = false;
    // reached() did not count this frame during the hold, so it is counted here, once.
    if (lastPts_ >= 0 && lastPts_ != heldPts_)
        ++reachedSink_;
}

bool VideoArea::frameCounts(std::uint64_t& drawn, std::uint64_t& dropped) const
{
    if (!drawing_ || !hasVideo_)
        return false;
    // 100 frames reached, 3 dropped by the sink and 5 by a decoder give 97 drawn and 8 dropped.
    drawn = reachedSink_.load() - droppedBySink_.load();
    dropped = dropped_.load();
    return true;
}

void VideoArea::unhook()
{
    if (gate_)
        gate_->close();
    gate_.reset();
}

void VideoArea::release()
{
    // The gate closes before the references go. The pointers are nulled below, so the destructor
    // can run this again after an explicit release.
    unhook();
    videoWindow_.destroy();
    if (drawing_)
        gst_object_unref(drawing_);
    drawing_ = nullptr;
    if (sink_)
        gst_object_unref(sink_);
    sink_ = nullptr;
    playbin_ = nullptr;
}

}  // namespace sonarium::media
