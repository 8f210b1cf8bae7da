// What the engine is asked to do with one page, for a transfer and a preview alike.
#pragma once

#include "engine/adjustment.h"
#include "platform/com_api.h"

// The settings and the crop, in the form the page is in: a MEMORYBMP item's page is read as
// MemoryBitmapForm (filter/memory_bitmap_form.h) finds it, which moves `page`'s position;
// every other page is a bitmap file.
Adjustment PageAdjustment(LONG brightness, LONG contrast, const Crop& crop, bool memoryBitmap,
                          IStream* page);
