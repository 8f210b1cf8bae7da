// The pieces of the class id lookup that need no platform: which package variant a module
// path names, where that variant keeps its configuration file, the key of each component
// kind, and the fixed-position reading of a class id text.
#pragma once

#include <cstddef>

#include "platform/com_api.h"

enum class PackageVariant { Usb, Network };

// The leftmost of "TamoScn_USB" and "TamoScn_NET" in the first `length` characters of
// `path` decides (case-sensitive); with neither, or no path at all, the variant is network.
PackageVariant ChooseVariant(const WCHAR* path, size_t length);

// The variant's configuration file below the common application-data folder: 40
// characters, beginning with a backslash.
const WCHAR* ConfigFileSuffix(PackageVariant variant);
constexpr size_t kConfigFileSuffixLength = 40;

// The key in section "General" for a component kind (1 to 4); null for any other kind.
const WCHAR* ClassIdKeyForKind(LONG kind);

// Reads a class id from the 36-character text form A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6.
// The text is cut at fixed positions into 4-digit groups for Data1 (two), Data2 and Data3
// and 2-digit groups for each Data4 byte; each group alone is read as base-16 the way
// wcstol reads it, its low 16 or 8 bits kept. Positions past the end of the text are no
// characters, positions 8, 13, 18, 23 and from 36 on are not looked at. Never fails:
// text in another form yields some other class id. `text` must be zero-terminated.
GUID ParseClassIdText(const WCHAR* text);
