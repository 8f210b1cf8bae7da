// The engine's single entry: reads a bitmap file from `source`, adjusts brightness and
// contrast (and crops, for previews) and writes a new bitmap file into `destination`.
#pragma once

#include "platform/bitmap_file.h"
#include "platform/com_api.h"

// Returns S_OK or the first failing step's HRESULT. `byteSize` receives the whole file's size
// once the writer has it (only the writers set it) and keeps it when a later write fails, so
// after a failure it may exceed what `destination` holds: a caller that reports a size for a
// failed image asks the destination (KBFilterStream::ApplyAdjustments does). A failure before
// the writing leaves it as it was, but for the locked-pixel writer's own refusals, which set it
// to 0 (see WriteLockedBitmap). A crop width or height of 0 means the whole image.
// 8-bit images take the grey tone path, every other depth the colour-matrix path.
HRESULT AdjustBitmapStream(LONG brightness, LONG contrast, IStream* source, IStream* destination,
                           ULONG64* byteSize, LONG cropLeft, LONG cropTop, LONG cropWidth,
                           LONG cropHeight);

// The region to produce from an info header and a crop: with both crop extents non-zero, the
// crop's left and top with its width and height limited to the image's (offsets not counted,
// so the region may reach past the image); otherwise the whole image at 0, 0. E_INVALIDARG for
// a negative crop extent or a region whose edges overflow 32 bits.
HRESULT ComputeRegion(const BITMAPINFOHEADER& header, LONG cropLeft, LONG cropTop, LONG cropWidth,
                      LONG cropHeight, RECT* region);
