/*
 * Finds the row of a page-form list by item format, leading bytes or tool name. The scans run in
 * row order and return the first match as a pointer into the list's own rows, so those must
 * outlive it. For an item format that no row names, IsOtherDataFormat decides between null and the
 * first row.
 */
#include "engine/page_form.h"

#include <cstring>

bool PageForm::Serves(const GUID& itemFormat) const {
    for (const GUID* each : itemFormats) {
        // Unused slots are null, so the first null ends the formats; a row using all four ends
        // with the array.
        if (!each)
            return false;
        if (IsEqualGUID(*each, itemFormat))
            return true;
    }
    return false;
}

ULONG64 NoDeclaredSize(const BYTE*) {
    return 0;  // the rule's limit is reserved, committed as the bytes arrive
}

const PageForm* PageFormList::ForItemFormat(const GUID& itemFormat) const {
    for (size_t i = 0; i < count; ++i)
        if (rows[i].Serves(itemFormat))
            return &rows[i];
    // An empty list gives null either way, as begin() then has no row.
    return IsOtherDataFormat(itemFormat) ? nullptr : begin();
}

const PageForm* PageFormList::ForPreview(const GUID& itemFormat) const {
    const PageForm* form = ForItemFormat(itemFormat);
    return form && form->previews ? form : begin();
}

const PageForm* PageFormList::ForContent(const BYTE* head, size_t size) const {
    for (size_t i = 0; i < count; ++i)
        if (rows[i].looksLike && rows[i].looksLike(head, size))
            return &rows[i];
    return nullptr;
}

const PageForm* PageFormList::ForToolName(const char* toolName) const {
    for (size_t i = 0; i < count; ++i)
        if (toolName && rows[i].toolName && std::strcmp(rows[i].toolName, toolName) == 0)
            return &rows[i];
    return nullptr;
}

// ForItemFormat asks this only after no row matched, so a format listed here still reaches a row
// that names it.
bool IsOtherDataFormat(const GUID& itemFormat) {
    static const GUID* const kOtherData[] = {
        &WiaImgFmt_JPEG,     &WiaImgFmt_TIFF,   &WiaImgFmt_PNG,     &WiaImgFmt_GIF,
        &WiaImgFmt_EXIF,     &WiaImgFmt_JPEG2K, &WiaImgFmt_JPEG2KX, &WiaImgFmt_EMF,
        &WiaImgFmt_WMF,      &WiaImgFmt_ICO,    &WiaImgFmt_PICT,    &WiaImgFmt_PHOTOCD,
        &WiaImgFmt_FLASHPIX, &WiaImgFmt_CIFF,   &WiaImgFmt_RAWRGB,  &WiaImgFmt_RAW,
    };
    for (const GUID* known : kOtherData)
        if (IsEqualGUID(*known, itemFormat))
            return true;
    return false;
}
