// A page form written only for the tests, to show that a form plugs in through the seam with
// nothing but its folder and a registration row: a "toy" file is the 4 bytes "TOY1" and then
// samples, and adjusting it inverts every sample (255 - value). Registered in a list of its
// own (ToyFormList), which a filter object is created with.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/adjustment.h"
#include "engine/page_answer.h"
#include "engine/page_form.h"
#include "platform/com_api.h"

// The item format a toy page is transferred in.
extern const GUID kToyItemFormat;

PageAnswer AdjustToyPage(const BYTE* file, size_t size, IStream* destination,
                         const Adjustment& adjustment);
bool LooksLikeToy(const BYTE* head, size_t size);

// The registered forms with the toy form's row after them.
const PageFormList& ToyFormList();

// The registered forms, each row's buffer limit lowered to `limit` bytes: pages past a form's
// limit in a test without gigabytes of memory. Give it to a filter object it outlives (the
// filter's streams follow its rows' rules).
class CappedFormList {
  public:
    explicit CappedFormList(ULONG64 limit);
    CappedFormList(const CappedFormList&) = delete;
    CappedFormList& operator=(const CappedFormList&) = delete;

    const PageFormList& Forms() const { return list_; }

  private:
    std::vector<PageForm> rows_;
    PageFormList list_;
};
