// The class id the load programs configure for the filter, as a GUID and as the text of
// the configuration file.
#pragma once

#include "platform/com_api.h"

namespace load {

inline const GUID kLoadClassId = {
    0x3C1A0F00, 0x77AB, 0x4E21, {0x9A, 0x10, 0x5B, 0x6C, 0x7D, 0x8E, 0x9F, 0x11}};
inline constexpr const char kLoadClassIdText[] = "3C1A0F00-77AB-4E21-9A10-5B6C7D8E9F11";

}  // namespace load
