#pragma once
// Whether the SSE2 intrinsics are available (every x86-64 compiler has them).
// Vector code here does lane by lane exactly what the scalar code beside it
// does, so results never depend on this switch.

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define MIXALYS_SSE2 1
#else
#define MIXALYS_SSE2 0
#endif
