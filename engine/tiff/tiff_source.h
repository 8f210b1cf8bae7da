// A TIFF file held in memory, read through checked accessors: its byte order, its directories'
// entries and their values. Every read that the layout checks (tiff_layout.h) have not already
// bounded is checked here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/tiff/tiff_bytes.h"
#include "platform/com_api.h"

struct TiffSource {
    const BYTE* file = nullptr;
    size_t size = 0;
    TiffOrder order;

    bool Holds(uint64_t at, uint64_t bytes) const { return at <= size && bytes <= size - at; }
    uint16_t U16(size_t at) const { return order.U16(file + at); }
    uint32_t U32(size_t at) const { return order.U32(file + at); }

    // Entries in the directory at `ifdAt` (its count checked to lie in the file).
    uint16_t EntryCount(size_t ifdAt) const { return U16(ifdAt); }
    // Entry `index` of the directory at `ifdAt`, whose entries the caller checked to lie in
    // the file. `valueAt` is not checked against the file's end (CheckEntryValue does).
    TiffEntry Entry(size_t ifdAt, uint16_t index) const;
    // Whether the entry's value lies in the file.
    bool ValueHeld(const TiffEntry& entry) const { return Holds(entry.valueAt, entry.valueBytes); }
    // The first entry with `tag`, or false.
    bool Find(size_t ifdAt, uint16_t tag, TiffEntry* entry) const;
    // Value `index` of a BYTE, SHORT, LONG or IFD entry (index < count; value held).
    uint32_t Value(const TiffEntry& entry, uint32_t index) const;
    bool IsNumber(const TiffEntry& entry) const {
        return entry.type == 1 || entry.type == kTiffShort || entry.type == kTiffLong ||
               entry.type == kTiffIfdType;
    }
    // The tag's single number (its first value), or `absent` when the page has no such tag.
    // False for an entry of another type or without a value.
    bool Number(size_t ifdAt, uint16_t tag, uint32_t absent, uint32_t* value) const;
};
