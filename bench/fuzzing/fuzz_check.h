#pragma once
// What the fuzz targets share: a broken promise of a reader stops the run
// with its reason, which libFuzzer keeps as a finding like any crash.

#include <cstdio>
#include <cstdlib>

#define FUZZ_REQUIRE(cond)                                                                 \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)
