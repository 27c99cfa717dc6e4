#pragma once
// Records what the test sound server plays: its default source is the null
// sink's monitor, so whatever a device plays comes back here.

#include <cstdint>
#include <gst/gst.h>
#include <mutex>
#include <vector>

namespace sonarium::test {

class SoundCapture {
public:
    static constexpr int kRate = 44100;
    SoundCapture();
    ~SoundCapture();
    bool start();
    // Mono S16 samples recorded since start().
    std::vector<std::int16_t> stop();
    // While it runs: how many samples it has recorded so far, and those
    // recorded from the FROM-th on, so that one capture can be looked at
    // piece by piece.
    std::size_t recorded();
    std::vector<std::int16_t> since(std::size_t from);

private:
    static GstFlowReturn onSample(GstElement* sink, gpointer self);
    GstElement* pipeline_ = nullptr;
    std::mutex lock_;
    std::vector<std::int16_t> samples_;
};

// Root mean square of a stretch of samples.
double rms(const std::vector<std::int16_t>& samples);

}  // namespace sonarium::test
