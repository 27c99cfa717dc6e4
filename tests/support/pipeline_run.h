// Running a GStreamer pipeline written as gst-launch's description to its
// end, for tests that make a medium of their own.
#pragma once

#include <QString>

namespace sonarium::test {

// True when the pipeline reached its end within the time limit; what went
// wrong on the way (the description, the pipeline's error) is said in a
// warning.
bool runPipelineToEnd(const QString& description, int timeLimitSeconds = 60);

}  // namespace sonarium::test
