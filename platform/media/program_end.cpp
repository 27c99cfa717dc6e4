/*
 * Ends the process, skipping exit handlers and static destructors when work away outlasts the
 * teardown limit.
 */
#include "program_end.h"

#include "pipeline_device.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace sonarium::media {

void endProgram(int status)
{
    if (joinAllWorkAway(PipelineDevice::kTeardownTimeLimitMs))
        std::exit(status);
    // _exit would drop whatever stdio still buffers.
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace sonarium::media
