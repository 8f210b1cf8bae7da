// The engine's single entry: reads a bitmap file from `source`, adjusts brightness and
// contrast (and crops, for previews) and writes a new bitmap file into `destination`.
#pragma once

#include "engine/adjustment.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"

// Returns S_OK or the first failing step's HRESULT. Before either path runs, the source must
// be a bitmap file of a kind the engine adjusts (CheckSourceKind), within the page cap and
// with its declared pixel data arrived (CheckSourceExtent). `byteSize` is told as TellFileSize
// (engine/destination_writer.h) says (a Write that stores less than asked is a failure,
// STG_E_MEDIUMFULL); only the writers set it. `adjustment` holds the settings, the crop (the
// whole page by default) and the route options (adjustment.h). 8-bit images take the grey tone
// path, every other depth the colour-matrix path.
HRESULT AdjustBitmapStream(IStream* source, IStream* destination, const Adjustment& adjustment,
                           ULONG64* byteSize);

// The region to produce from an info header and a crop: with both crop extents non-zero, the
// crop's left and top with its width and height limited to the image's (offsets not counted,
// so the region may reach past the image); otherwise the whole image at 0, 0. E_INVALIDARG for
// a negative crop extent or a region whose edges overflow 32 bits.
HRESULT ComputeRegion(const BITMAPINFOHEADER& header, const Crop& crop, RECT* region);
