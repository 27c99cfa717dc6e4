#pragma once
// How the C library's allocator keeps memory for the player. Every thread
// that allocates while another holds an arena gets an arena of its own, and
// an arena keeps what is freed in it for later; the streaming threads of
// every medium opened come and go, so over a long session a new arena each
// time holds the freed memory of old media. A few arenas shared by all
// threads, and freed memory given back when a medium closes, keep a long
// session near what its open medium needs.

namespace sonarium::vcl {

// The arenas all the program's threads share.
inline constexpr int kMallocArenas = 2;

// Bounds the allocator to kMallocArenas arenas. The first thing main()
// does, before any thread exists: an arena made before it stays.
void LimitMallocArenas();

// Gives the memory freed in every arena back to the system. Called on the
// GUI thread once a medium is closed, its pipeline's threads gone.
void ReturnFreedMemory();

}  // namespace sonarium::vcl
