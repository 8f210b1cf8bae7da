/*
 * Makes repeatable sample rows, cuts them into strips, and lays pages out as a classic TIFF with
 * 32-bit offsets. Build writes each page as its strips or tiles, then its directory, then the
 * values too long for their entries, and links each directory from the one before. It also records
 * where the directories start. EntryAt and NextPointerAt rely on that record, so they work only on
 * a file from the latest Build of the same object, whose directories have not moved.
 */
#include "tests/tiff/tiff_test_files.h"

#include <algorithm>

namespace {

// Strips, directories and long values all start at even offsets, as TIFF asks of directories and
// values.
void Align(std::vector<uint8_t>& out) {
    if (out.size() & 1)
        out.push_back(0);
}

}  // namespace

std::vector<uint8_t> TestTiffRows(size_t rowBytes, size_t rows, uint32_t seed) {
    // Each byte is a ramp plus noise of 0 to 15, between 40 and 214, so the cast loses nothing.
    // With seed 1 the first byte is 40 + 0 + 6 = 46. Equal arguments give equal bytes, which tests
    // rely on to compare pages.
    std::vector<uint8_t> bytes(rowBytes * rows);
    uint32_t state = seed;
    for (size_t r = 0; r < rows; ++r)
        for (size_t x = 0; x < rowBytes; ++x) {
            state = state * 1103515245u + 12345u;
            bytes[r * rowBytes + x] =
                static_cast<uint8_t>(40 + (x + 3 * r) % 160 + ((state >> 16) & 15));
        }
    return bytes;
}

std::vector<std::vector<uint8_t>> TestTiffStrips(const std::vector<uint8_t>& rows, size_t rowBytes,
                                                 uint32_t rowsPerStrip) {
    std::vector<std::vector<uint8_t>> strips;
    // Must not be zero, or the loop would never advance. The last strip takes what is left: 20
    // rows by 8 give 8, 8 and 4.
    const size_t stripBytes = rowBytes * rowsPerStrip;
    for (size_t at = 0; at < rows.size(); at += stripBytes)
        strips.emplace_back(rows.begin() + at,
                            rows.begin() + std::min(rows.size(), at + stripBytes));
    return strips;
}

TestTiffPage TestGreyPage(uint32_t width, uint32_t height) {
    TestTiffPage page;
    page.width = width;
    page.height = height;
    // One byte per pixel, cut by the page's own rowsPerStrip; changing that field later without
    // cutting again would make the directory contradict the strips.
    page.strips = TestTiffStrips(TestTiffRows(width, height), width, page.rowsPerStrip);
    return page;
}

std::vector<uint8_t> TestTiff::Build() {
    std::vector<uint8_t> out = order_.big ? std::vector<uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 0}
                                          : std::vector<uint8_t>{'I', 'I', 42, 0, 0, 0, 0, 0};
    directories_.clear();
    // Where the offset of the next directory goes: first the header's bytes 4 to 7, then the end
    // of each directory. The last one keeps its zero, which ends the chain.
    size_t link = 4;
    for (const TestTiffPage& page : pages_) {
        std::vector<uint32_t> offsets, counts;
        for (const std::vector<uint8_t>& strip : page.strips) {
            Align(out);
            offsets.push_back(static_cast<uint32_t>(out.size()));
            counts.push_back(static_cast<uint32_t>(strip.size()));
            out.insert(out.end(), strip.begin(), strip.end());
        }
        std::vector<TestTiffEntry> entries = {
            {256, kTiffLong, {page.width}, {}},
            {257, kTiffLong, {page.height}, {}},
            {258, kTiffShort, std::vector<uint32_t>(page.samples, page.bits), {}},
            {259, kTiffShort, {page.compression}, {}},
            {262, kTiffShort, {page.photometric}, {}},
            {277, kTiffShort, {page.samples}, {}},
        };
        if (page.tileWidth) {
            entries.push_back({322, kTiffLong, {page.tileWidth}, {}});
            entries.push_back({323, kTiffLong, {page.tileLength}, {}});
            entries.push_back({324, kTiffLong, offsets, {}});
            entries.push_back({325, kTiffLong, counts, {}});
        } else {
            entries.push_back({273, kTiffLong, offsets, {}});
            entries.push_back({278, kTiffLong, {page.rowsPerStrip}, {}});
            entries.push_back({279, kTiffLong, counts, {}});
        }
        if (page.predictor != 1)
            entries.push_back({317, kTiffShort, {page.predictor}, {}});
        entries.insert(entries.end(), page.extra.begin(), page.extra.end());
        // TIFF wants entries in ascending tag order, and the extra ones were appended at the end.
        // An extra with a tag already present does not replace it: both stay, the built-in one
        // first.
        std::stable_sort(
            entries.begin(), entries.end(),
            [](const TestTiffEntry& a, const TestTiffEntry& b) { return a.tag < b.tag; });
        Align(out);
        const size_t at = out.size();
        directories_.push_back(at);
        order_.Put32(out.data() + link, static_cast<uint32_t>(at));
        // Reserves the count, the entries and the next pointer as zeros before any long value is
        // appended behind them. Growing the vector can move it, so positions are kept as offsets
        // and out.data() is taken afresh for each write.
        out.resize(at + 2 + entries.size() * kTiffEntryBytes + 4, 0);
        order_.Put16(out.data() + at, static_cast<uint16_t>(entries.size()));
        link = at + 2 + entries.size() * kTiffEntryBytes;
        for (size_t i = 0; i < entries.size(); ++i) {
            const TestTiffEntry& e = entries[i];
            std::vector<uint8_t> value = e.bytes;
            const uint32_t size = TiffTypeBytes(e.type);
            // Numbers win over raw bytes when an entry has both. They are meant for types of 1, 2
            // or 4 bytes.
            if (!e.values.empty()) {
                value.assign(e.values.size() * size, 0);
                for (size_t k = 0; k < e.values.size(); ++k) {
                    if (size == 1)
                        value[k] = static_cast<uint8_t>(e.values[k]);
                    else if (size == 2)
                        order_.Put16(value.data() + 2 * k, static_cast<uint16_t>(e.values[k]));
                    else
                        order_.Put32(value.data() + 4 * k, e.values[k]);
                }
            }
            const size_t entryAt = at + 2 + i * kTiffEntryBytes;
            order_.Put16(out.data() + entryAt, e.tag);
            order_.Put16(out.data() + entryAt + 2, e.type);
            // The count is in elements, not bytes: two 4-byte offsets give 8 / 4 = 2. A type of
            // size zero falls back to the byte length, which avoids dividing by zero.
            order_.Put32(out.data() + entryAt + 4,
                         static_cast<uint32_t>(size ? value.size() / size : value.size()));
            // Up to 4 bytes sit in the entry, from its first byte on, whatever the byte order.
            // Three 16-bit depths take 6 bytes, so they go behind the directory and the entry
            // holds their offset.
            if (value.size() <= 4) {
                std::copy(value.begin(), value.end(), out.begin() + entryAt + 8);
            } else {
                Align(out);
                order_.Put32(out.data() + entryAt + 8, static_cast<uint32_t>(out.size()));
                out.insert(out.end(), value.begin(), value.end());
            }
        }
    }
    return out;
}

size_t TestTiff::EntryAt(const std::vector<uint8_t>& file, size_t index, uint16_t tag) const {
    const size_t at = directories_[index];
    const uint16_t count = order_.U16(file.data() + at);
    for (uint16_t i = 0; i < count; ++i)
        if (order_.U16(file.data() + at + 2 + i * kTiffEntryBytes) == tag)
            return at + 2 + i * kTiffEntryBytes;
    // Zero is the file header, so it cannot be mistaken for an entry.
    return 0;
}

size_t TestTiff::NextPointerAt(const std::vector<uint8_t>& file, size_t index) const {
    const size_t at = directories_[index];
    // The pointer follows the last entry: with 11 entries it is at + 2 + 132.
    return at + 2 + order_.U16(file.data() + at) * kTiffEntryBytes;
}
