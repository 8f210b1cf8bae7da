/*
 * Reads directory entries and their values in the file's byte order. Find and Number go through
 * Entry, which only locates a value; Value then reads it without a bounds check, so callers settle
 * ValueHeld first, as Number does.
 */
#include "engine/tiff/tiff_source.h"

TiffEntry TiffSource::Entry(size_t ifdAt, uint16_t index) const {
    const size_t at = ifdAt + 2 + size_t{index} * kTiffEntryBytes;
    TiffEntry entry;
    entry.tag = U16(at);
    entry.type = U16(at + 2);
    entry.count = U32(at + 4);
    // Widened first, so a count near 2^32 cannot wrap to a small size.
    entry.valueBytes = uint64_t{entry.count} * TiffTypeBytes(entry.type);
    entry.valueAt = entry.Inline() ? at + 8 : U32(at + 8);
    return entry;
}

bool TiffSource::Find(size_t ifdAt, uint16_t tag, TiffEntry* entry) const {
    const uint16_t count = EntryCount(ifdAt);
    for (uint16_t i = 0; i < count; ++i) {
        *entry = Entry(ifdAt, i);
        // When nothing matches, `entry` is left holding the last one read, so only a true result
        // makes it usable.
        if (entry->tag == tag)
            return true;
    }
    return false;
}

uint32_t TiffSource::Value(const TiffEntry& entry, uint32_t index) const {
    const size_t bytes = TiffTypeBytes(entry.type);
    const size_t at = entry.valueAt + size_t{index} * bytes;
    if (bytes == 1)
        return file[at];
    return bytes == 2 ? U16(at) : U32(at);
}

bool TiffSource::Number(size_t ifdAt, uint16_t tag, uint32_t absent, uint32_t* value) const {
    TiffEntry entry;
    if (!Find(ifdAt, tag, &entry)) {
        *value = absent;
        return true;
    }
    if (!IsNumber(entry) || entry.count == 0 || !ValueHeld(entry))
        return false;
    *value = Value(entry, 0);
    return true;
}
