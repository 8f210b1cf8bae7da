// The lookup of a component's class id in the driver package's configuration file.
#pragma once

#include "platform/com_api.h"

// The configuration file is "<common application data>" followed by the suffix of the
// package variant that the module's own path names (server/class_id_text.h); the class id
// stands in section "General" under the key of `kind`. Returns true and stores the id when
// a non-empty value was read; false, leaving `classId` untouched, when the folder cannot
// be fetched, the file path would not fit in MAX_PATH characters, the kind is unknown, or
// the file, section or key is missing or the value empty. Reads the file on every call and
// keeps nothing between calls.
bool ReadConfiguredClassId(HINSTANCE module, LONG kind, GUID& classId);
