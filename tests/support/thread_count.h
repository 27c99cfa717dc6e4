// The threads of this process, for tests that check a device leaves none
// behind once it is closed.
#pragma once

namespace sonarium::test {

// The toolkit's own pool threads are left out: on a machine with many cores
// its raster paint engine draws on them, and an idle one stays for 30 s by
// design, whatever a device did. No device runs on them.
int threadCount();

}  // namespace sonarium::test
