#pragma once
// A steady sine played on the test sound server for as long as the object
// lives. The server's default input is its null sink's monitor, so a
// recording made meanwhile hears it (about a second late).

#include <gst/gst.h>

namespace sonarium::test {

class TestTone {
public:
    explicit TestTone(int hz);
    ~TestTone();
    TestTone(const TestTone&) = delete;
    TestTone& operator=(const TestTone&) = delete;

private:
    GstElement* pipeline_ = nullptr;
};

}  // namespace sonarium::test
