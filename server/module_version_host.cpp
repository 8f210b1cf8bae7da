// Host build only: the shared object has no version resource, so it carries its version as a
// marked string that tamoscn-scan finds in the file ("TAMOSCN-VERSION:" then the version).
#include "tamoscn_version.h"

namespace {
// Kept although nothing refers to it: it is there to be read from the file.
[[gnu::used]] const char kVersionMarker[] = "TAMOSCN-VERSION:" TAMOSCN_VERSION_STRING;
}  // namespace
