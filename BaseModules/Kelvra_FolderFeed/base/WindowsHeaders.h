#pragma once

// <windows.h> as this code includes it: without the min and max macros,
// which would break std::min and std::max, and without the rarely used
// parts. Only for Windows code: the Windows halves of the platform pairs and
// the program's few Windows calls.

#if !defined(_WIN32)
#error "base/WindowsHeaders.h is for Windows sources only"
#endif

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
