// Growing the application's destination stream once, before the destination writer fills it
// from where the file begins in it.
//
// A destination that reallocates and copies its whole block on every growth (the platform's
// HGLOBAL stream does) would cost a copy of everything written so far for every Write.
// Setting its size once, up front, to the size of the file about to be written makes the
// blocks land in place.
#pragma once

#include "platform/com_api.h"

class DestinationGrowth {
  public:
    // Grows `destination` to `start` + `fileBytes` (the file written from position `start`)
    // with SetSize when its Stat size is smaller. A destination that refuses Stat or SetSize,
    // or an end past 64 bits, is left as it is and written as before; nothing else about it
    // changes (its position included).
    DestinationGrowth(IStream* destination, ULONG64 start, ULONG64 fileBytes);
    DestinationGrowth(const DestinationGrowth&) = delete;
    DestinationGrowth& operator=(const DestinationGrowth&) = delete;

    // After a failed write, with `written` bytes of the file written from `start`: gives back
    // what the growth added beyond them, so that the destination holds what it would have held
    // had it not been grown (its old size or `start` + `written`, whichever is larger).
    void Undo(ULONG64 written);

    bool Grew() const { return grew_; }

  private:
    IStream* destination_;
    ULONG64 start_ = 0;
    ULONG64 originalSize_ = 0;
    bool grew_ = false;
};
