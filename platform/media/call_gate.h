#pragma once
// The way from a pipeline's threads into an object of ours that may be gone
// before the pipeline is: a pipeline whose thread is held in a read that
// never returns cannot be stopped, and is left to end by itself. Each
// callback we give GStreamer (a bus handler, a pad probe, a signal) reaches
// its object through a gate; once the gate is closed no call gets through,
// and closing waits for a call under way. GStreamer holds the gate itself
// for as long as it keeps the callback.

#include <glib-object.h>
#include <memory>
#include <mutex>

namespace sonarium::media {

class CallGate {
public:
    explicit CallGate(void* target) : target_(target) {}
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

    // Runs fn with the target while the gate is open; false once closed.
    template <class T, class F>
    bool pass(F&& fn)
    {
        std::lock_guard guard(lock_);
        if (!target_)
            return false;
        fn(static_cast<T*>(target_));
        return true;
    }
    void close()
    {
        std::lock_guard guard(lock_);
        target_ = nullptr;
    }

    // A callback's data: a hold on the gate, given up by the matching
    // release when GStreamer drops the callback.
    static gpointer hold(const std::shared_ptr<CallGate>& gate) { return new std::shared_ptr<CallGate>(gate); }
    static CallGate& of(gpointer data) { return **static_cast<std::shared_ptr<CallGate>*>(data); }
    static void release(gpointer data) { delete static_cast<std::shared_ptr<CallGate>*>(data); }
    static void releaseClosure(gpointer data, GClosure*) { release(data); }

private:
    // A call may lead to another through the same gate on the same thread
    // (a message posted while a message is handled).
    std::recursive_mutex lock_;
    void* target_;
};

}  // namespace sonarium::media
