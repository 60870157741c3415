#pragma once

// <windows.h> for the tests' Windows halves, without the min and max macros
// that would break std::min and std::max.

#if !defined(_WIN32)
#error "support/WindowsHeaders.h is for Windows code only"
#endif

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
