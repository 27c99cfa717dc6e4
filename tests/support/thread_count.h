// The threads of this process, for tests that check a device leaves none
// behind once it is closed.
#pragma once

namespace sonarium::test {

int threadCount();

}  // namespace sonarium::test
