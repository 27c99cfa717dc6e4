#include "malloc_settings.h"

#include <cstdio>
#include <malloc.h>

namespace sonarium::vcl {

// Under AddressSanitizer every allocation goes to the sanitizer's own
// allocator, which has no arenas to bound and keeps freed memory aside on
// purpose: there is nothing to set up.
#ifdef __SANITIZE_ADDRESS__

void LimitMallocArenas() {}
void ReturnFreedMemory() {}

#else

void LimitMallocArenas()
{
    // Nothing else runs yet, so a refusal has no one to tell but the
    // terminal; the player runs on with the allocator's own choice.
    if (mallopt(M_ARENA_MAX, kMallocArenas) != 1)
        std::fputs("sonarium: no se pudo limitar las zonas de memoria del asignador\n", stderr);
}

void ReturnFreedMemory() { malloc_trim(0); }

#endif

}  // namespace sonarium::vcl
