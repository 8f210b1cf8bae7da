// The registration place of the page forms: one row per form, its entry in its own folder
// (engine/README.md says what a new form needs). The first row is also the form of a page whose
// item format no row names and that is published for no other data (engine/page_form.h).
#include "engine/page_forms.h"

#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/dib/dib_page.h"
#include "engine/jpeg/jpeg_page.h"
#include "engine/page_limits.h"
#include "engine/png/png_page.h"
#include "engine/tiff/tiff_page.h"

namespace {

// name, tool name, item formats, buffer, pages, previews, recognised by, entry
const PageForm kRows[] = {
    {"bitmap file",
     "bmp",
     {&WiaImgFmt_BMP},
     kBitmapFileBuffer,
     kOnePage,
     kPreviews,
     LooksLikeBitmapFile,
     AdjustBitmapFilePage},
    {"DIB",
     nullptr,
     {&WiaImgFmt_MEMORYBMP},
     kDibBuffer,
     kOnePage,
     kPreviews,
     nullptr,
     AdjustDibPage},
    {"JPEG",
     "jpeg",
     {&WiaImgFmt_JPEG, &WiaImgFmt_EXIF},
     GrowingBuffer(kMaxPageFileBytes),
     kOnePage,
     kNoPreviews,
     LooksLikeJpeg,
     AdjustJpegPage},
    {"PNG",
     "png",
     {&WiaImgFmt_PNG},
     GrowingBuffer(kMaxPageFileBytes),
     kOnePage,
     kNoPreviews,
     LooksLikePng,
     AdjustPngPage},
    {"TIFF",
     "tiff",
     {&WiaImgFmt_TIFF},
     GrowingBuffer(kMaxPageFileBytes),
     kSeveralPages,
     kNoPreviews,
     LooksLikeTiff,
     AdjustTiffPage},
};
const PageFormList kRegistered = {kRows, sizeof(kRows) / sizeof(kRows[0])};

}  // namespace

const PageFormList& RegisteredPageForms() {
    return kRegistered;
}
