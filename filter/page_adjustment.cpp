/*
 * Builds the engine's request for one page, settling its form last.
 */
#include "filter/page_adjustment.h"

#include "filter/memory_bitmap_form.h"

Adjustment PageAdjustment(LONG brightness, LONG contrast, const Crop& crop, bool memoryBitmap,
                          IStream* page) {
    Adjustment adjustment{brightness, contrast, crop};
    // With memoryBitmap false, `page` is not touched and keeps its position.
    adjustment.form = memoryBitmap ? MemoryBitmapForm(page) : SourceForm::kBitmapFile;
    return adjustment;
}
