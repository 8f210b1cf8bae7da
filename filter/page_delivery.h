// The one rule for what reaches the application once the engine has answered for a buffered
// image or a preview: the answer's outcome decides, never its code.
#pragma once

#include "engine/page_answer.h"
#include "platform/com_api.h"

// Puts the page as it was given where the image begins in the application's stream, and
// counts the bytes that reached it.
class AsWrittenCopy {
  public:
    virtual HRESULT Copy(ULONG64* delivered) = 0;
    // For a `failed` answer: S_FALSE when the page is not delivered over it (the failure is
    // not one of the engine's memory, or the page cannot be put where it began); else puts the
    // page as it was given where the image begins, over what the engine wrote, and answers as
    // Copy does.
    virtual HRESULT CopyOverFailure(const PageAnswer& failed, ULONG64* delivered) = 0;

  protected:
    ~AsWrittenCopy() = default;
};

// The words of the trace lines: the mode of an adjusted page (L"adjusted") and what refuses it
// (L"the engine refuses the page"), to which the line adds the check's name.
struct DeliveryWords {
    const wchar_t* adjusted;
    const wchar_t* refused;
};

// Adjusted: the file is there, `*delivered` is its size, one trace line. Refused: `copy`
// delivers the page as written, and the trace line names the check that refused; a failing
// copy is traced and returned. Failed for the engine's own memory, when `copy` can put the page
// where it began (CopyOverFailure): delivered as written, with a line that says so. Any other
// failure: traced under the adjustment step, with `*delivered` the bytes that reached the
// application; nothing more is copied.
HRESULT DeliverAnswer(const PageAnswer& answer, const DeliveryWords& words, AsWrittenCopy& copy,
                      ULONG64* delivered);
