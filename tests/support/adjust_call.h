// The bitmap forms through the engine's one entry (AdjustPage), from a stream as the filter
// hands it a page: its bytes read in place when it answers IStreamBytes, else read once. And
// the engine's answer read as the code and size most engine tests check: the answer's code
// (S_OK, the refusal's, the failure's), and its size (the file's, or the bytes that reached the
// destination before a failure) for every answer but a refusal, which tells none, so that a
// test's sentinel stays. Tests of the outcome itself read the PageAnswer.
#pragma once

#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/adjust_page.h"
#include "engine/page_answer.h"
#include "engine/page_forms.h"
#include "platform/com_api.h"

namespace adjust_call {
inline PageAnswer AdjustAsDib(const BYTE* page, size_t size, IStream* destination,
                              const Adjustment& adjustment) {
    return AdjustBitmapPage(page, size, SourceForm::kDib, destination, adjustment);
}
}  // namespace adjust_call

// The page `source` holds as a bitmap file (the BMP item's form), or with `form` kDib as a DIB
// whatever its first bytes (the bitmap paths' DIB form under the MEMORYBMP item's row).
inline PageAnswer AdjustBitmapStream(IStream* source, IStream* destination,
                                     const Adjustment& adjustment,
                                     SourceForm form = SourceForm::kBitmapFile) {
    const PageFormList& forms = RegisteredPageForms();
    if (form == SourceForm::kBitmapFile)
        return AdjustPage(*forms.ForItemFormat(WiaImgFmt_BMP), source, destination, adjustment);
    PageForm dib = *forms.ForItemFormat(WiaImgFmt_MEMORYBMP);
    dib.adjust = adjust_call::AdjustAsDib;
    return AdjustPage(dib, source, destination, adjustment);
}

inline HRESULT AdjustBitmapStreamCode(IStream* source, IStream* destination,
                                      const Adjustment& adjustment, ULONG64* byteSize,
                                      SourceForm form = SourceForm::kBitmapFile) {
    const PageAnswer answer = AdjustBitmapStream(source, destination, adjustment, form);
    if (byteSize && !answer.IsRefused())
        *byteSize = answer.sizeTold;
    return answer.code;
}
