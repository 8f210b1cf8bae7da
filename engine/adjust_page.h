// The engine's one entry for every page: the page's bytes handed to its form.
#pragma once

#include "engine/adjustment.h"
#include "engine/page_answer.h"
#include "engine/page_form.h"
#include "platform/com_api.h"

// Adjusts the whole page `page` holds in `form` into `destination` where it stands, and answers
// as the form does (PageForm::adjust). The form reads the page where it lies when `page` answers
// IStreamBytes (the filter's buffer, a tool's mapped file) and `destination` does not hold the
// same bytes (a clone of `page`); any other stream is read once, from its start, into a block of
// the heap: refused as "a page over the pixel cap"
// (ERROR_INVALID_DATA) when it is longer than the form's buffer limit; failed with a failing
// seek or read's HRESULT, or E_OUTOFMEMORY, nothing written. A stream that reads short gives the
// bytes it gave. E_INVALIDARG (failed) for a null page.
PageAnswer AdjustPage(const PageForm& form, IStream* page, IStream* destination,
                      const Adjustment& adjustment);
