// The engine's single entry: reads a bitmap file from `source`, adjusts brightness and
// contrast (and crops, for previews) and writes a new bitmap file into `destination`.
#pragma once

#include "platform/com_api.h"

// Returns S_OK or the first failing step's HRESULT. `byteSize` receives the size of the file
// written (only the writers set it). A crop width or height of 0 means the whole image.
HRESULT AdjustBitmapStream(LONG brightness, LONG contrast, IStream* source, IStream* destination,
                           ULONG64* byteSize, LONG cropLeft, LONG cropTop, LONG cropWidth,
                           LONG cropHeight);
