// What the engine knows of one form of page file (a bitmap file, a DIB, ...): how its bytes are
// recognised, how they are buffered while the driver writes them, what the item formats and
// previews that carry it are, and its entry. The forms are registered in one place
// (engine/page_forms.cpp); everything that needs a form looks it up there.
#pragma once

#include <cstddef>

#include "engine/adjustment.h"
#include "engine/page_answer.h"
#include "platform/com_api.h"
#include "platform/memory_stream.h"
#include "platform/wia_api.h"

// A form's entry: adjusts the whole page file held in memory at [file, file + size) into
// `destination` where it stands, telling its size by the destination writer's rule
// (TellFileSize, engine/destination_writer.h), or refuses it by a named check before the
// destination is touched (engine/page_answer.h).
using AdjustPageFile = PageAnswer (*)(const BYTE* file, size_t size, IStream* destination,
                                      const Adjustment& adjustment);
// Whether the first `size` bytes of a file (all of it, when shorter) begin as the form's do.
using LooksLikePageFile = bool (*)(const BYTE* head, size_t size);

constexpr size_t kMostItemFormats = 4;

struct PageForm {
    const char* name;      // in trace lines and the tools' messages: "bitmap file"
    const char* toolName;  // tamoscn-scan --format and tamoscn-adjust's extension; null: none
    const GUID* itemFormats[kMostItemFormats];  // the WIA item formats it serves (null-ended)
    // How the filter buffers the page while the driver writes it: what to reserve from its first
    // bytes (NoDeclaredSize: the page declares nothing, the buffer grows as it arrives) and
    // the largest page taken.
    FileBufferRule buffer;
    bool severalPages;            // one file may hold several pages
    bool previews;                // a preview may come in this form
    LooksLikePageFile looksLike;  // null: known by its item format alone
    AdjustPageFile adjust;

    bool Serves(const GUID& itemFormat) const;
};

// The rows' flags, by name.
constexpr bool kOnePage = false;
constexpr bool kSeveralPages = true;
constexpr bool kPreviews = true;
constexpr bool kNoPreviews = false;

// For a form whose page declares no size up front: its buffer reserves address space for the
// form's largest page and commits memory only as the driver's bytes arrive.
ULONG64 NoDeclaredSize(const BYTE* header);
constexpr FileBufferRule GrowingBuffer(ULONG64 limit) {
    return {1, NoDeclaredSize, limit};
}

// A list of forms, first row first (the registered one: RegisteredPageForms, page_forms.h).
struct PageFormList {
    const PageForm* rows = nullptr;
    size_t count = 0;

    const PageForm* begin() const { return count ? &rows[0] : nullptr; }
    // The form serving an item of `itemFormat`: the row that names it; for a format published
    // for other data (IsOtherDataFormat) that no row names, none: the page goes to the
    // application as the driver wrote it; for any other format (unknown, unread, BMP) the first
    // row, whose checks refuse bytes that are not its own.
    const PageForm* ForItemFormat(const GUID& itemFormat) const;
    // The form a preview of an item of `itemFormat` is read in: ForItemFormat's when it
    // previews, the first row's otherwise.
    const PageForm* ForPreview(const GUID& itemFormat) const;
    // The first row whose looksLike knows `head`; null when none does.
    const PageForm* ForContent(const BYTE* head, size_t size) const;
    // The row of that tool name; null when none has it.
    const PageForm* ForToolName(const char* toolName) const;
};

// True for the item formats published for data other than the registered forms' pages: JPEG,
// TIFF, PNG, GIF, EXIF, JPEG 2000, the metafiles, icons, PICT, Photo CD, FlashPix, CIFF, raw
// RGB pixels and raw data. A registered form that serves one takes it.
bool IsOtherDataFormat(const GUID& itemFormat);
