#include "stalled_stream.h"

namespace sonarium::media {

namespace {

// What the streaming tasks of a pipeline are doing.
struct Tasks {
    bool anyPaused = false;
    bool anyRunning = false;
};

void noteTask(GstPad* pad, Tasks& tasks)
{
    GST_OBJECT_LOCK(pad);
    GstTask* task = GST_PAD_TASK(pad) ? GST_TASK(gst_object_ref(GST_PAD_TASK(pad))) : nullptr;
    GST_OBJECT_UNLOCK(pad);
    if (!task)
        return;
    switch (gst_task_get_state(task)) {
    case GST_TASK_PAUSED: tasks.anyPaused = true; break;
    case GST_TASK_STARTED: tasks.anyRunning = true; break;
    case GST_TASK_STOPPED: break;
    }
    gst_object_unref(task);
}

// Runs `test` over every item of `it`, resyncing when the set changes under
// it; true as soon as one item passes.
template <typename Test>
bool anyOf(GstIterator* it, Test test)
{
    bool found = false;
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done && !found) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK:
            found = test(g_value_get_object(&item));
            g_value_reset(&item);
            break;
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it);
            break;
        case GST_ITERATOR_ERROR:
        case GST_ITERATOR_DONE:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

}  // namespace

bool streamingHasStopped(GstElement* pipeline)
{
    if (!GST_IS_BIN(pipeline))
        return false;
    Tasks tasks;
    // Pads are looked at until one drives a running task: one anywhere
    // means data may still be on its way.
    anyOf(gst_bin_iterate_recurse(GST_BIN(pipeline)), [&tasks](gpointer element) {
        anyOf(gst_element_iterate_pads(GST_ELEMENT(element)), [&tasks](gpointer pad) {
            noteTask(GST_PAD(pad), tasks);
            return tasks.anyRunning;
        });
        return tasks.anyRunning;
    });
    return tasks.anyPaused && !tasks.anyRunning;
}

}  // namespace sonarium::media
