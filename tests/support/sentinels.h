// Values no call gives back: what a test puts in an out-parameter to see whether the code under
// test wrote it (and what it wrote) or left it alone.
#pragma once

#include <cstdint>

#include "platform/com_api.h"

// A size no page has.
constexpr ULONG64 kSentinelSize = 0xDEADBEEFCAFEull;

// A pointer no object has.
inline void* const kSentinelPointer = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5E5E5E5E));
