// File names that are awkward in a path or a URI: spaces, '#', '?', '%',
// quotes, letters beyond ASCII. One table for every test that opens them.
#pragma once

namespace sonarium::test {

// Adds the column "name" (QString, a .wav file name) and one row per kind
// of awkwardness to the current test function's data.
void awkwardNameRows();

}  // namespace sonarium::test
