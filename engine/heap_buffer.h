// A block of the process heap held for the engine's working memory, given back with its holder
// unless released to a caller (who then frees it with HeapFree(GetProcessHeap(), 0, ...)).
//
// Allocate(bytes) takes a block, not zero-filled (every user writes what it reads), in place of
// what it held; false if refused (see platform/unique_any.h).
#pragma once

#include <cstddef>

#include "platform/com_api.h"
#include "platform/unique_any.h"

struct HeapBlockKind {
    static BYTE* Make(size_t bytes) {
        return static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes));
    }
    static void Close(BYTE* bytes) { HeapFree(GetProcessHeap(), 0, bytes); }
};
using HeapBuffer = UniqueAny<BYTE*, HeapBlockKind>;
