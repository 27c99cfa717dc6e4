/*
 * Plays a sine through a GStreamer pipeline that the constructor builds from text and starts; the
 * destructor sets it to NULL before dropping the reference, as GStreamer requires.
 */
#include "test_tone.h"

#include <string>

namespace sonarium::test {

TestTone::TestTone(int hz)
{
    gst_init(nullptr, nullptr);
    const std::string description =
        "audiotestsrc wave=sine freq=" + std::to_string(hz) + " volume=0.5 is-live=true ! pulsesink";
    pipeline_ = gst_parse_launch(description.c_str(), nullptr);
    if (pipeline_)
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
}

TestTone::~TestTone()
{
    if (!pipeline_)
        return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
}

}  // namespace sonarium::test
