// The jobs of the load programs: acquisitions of every depth the filter handles, one in
// pass-through mode, and cropped previews, each kind in a few variants whose pixels, size
// and settings differ, so that an output handed to the wrong job can never match.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com_api.h"

namespace load {

struct JobKind {
    const char* name;  // e.g. "grey8", "rgb24-preview"
    bool preview;      // FilterPreviewImage instead of a transfer through the driver
    int bits;
    LONG brightness;  // the variants add to both
    LONG contrast;
};

// Every kind, acquisitions first.
const std::vector<JobKind>& JobKinds();
// The kind of this name, or null.
const JobKind* FindJobKind(const char* name);

constexpr int kVariants = 3;

struct Job {
    const JobKind* kind = nullptr;
    int variant = 0;
    LONG brightness = 0;
    LONG contrast = 0;
    std::vector<uint8_t> file;  // what the driver sends, or the preview to filter
    RECT scanArea = {};         // previews: the item's selected area, in preview pixels
};

// The job of `kind` and `variant` on a page of about width x height pixels (each variant
// a few pixels larger, so that strides and crops differ). The same arguments give the
// same bytes.
Job MakeJob(const JobKind& kind, int variant, LONG width, LONG height);

}  // namespace load
