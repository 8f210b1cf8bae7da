// The grey tone path: 8-bit images through a 256-entry tone table built from the mean grey
// level, written as a top-down 8-bit file with an identity grey palette.
#pragma once

#include "engine/page_job.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"

// The grey path for `page`: the tone table from the mean of the whole image, then the region's
// rows (displayed top row first, 0 outside the source) mapped into the destination writer's
// blocks, no page-sized buffer. E_INVALIDARG for a null stream or byte size or a region the
// path cannot produce; ERROR_INVALID_DATA for a header CheckGreyHeader refuses; E_OUTOFMEMORY;
// else the first failing stream call's. The size is told by the writer's rule (TellFileSize).
HRESULT AdjustGreyBitmap(const PageJob& page);
