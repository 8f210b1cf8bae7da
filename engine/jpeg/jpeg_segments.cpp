/*
 * Steps through a JPEG file marker by marker, checking each length against the bytes left before
 * using it. The reader keeps one offset, which moves past each segment and, after a scan header,
 * past the scan's coded data too, so the next call starts at a marker. It begins at offset 2
 * without looking at the bytes before, so the SOI test is a separate call to make first.
 */
#include "engine/jpeg/jpeg_segments.h"

#include <cstring>

namespace jpeg {

Refusal InvalidData(const char* check) {
    return {check, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)};
}
Refusal Unsupported(const char* check) {
    return {check, HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT)};
}

namespace {

bool IsRestart(BYTE marker) {
    return marker >= kRst0 && marker <= kRst7;
}

// Where the entropy-coded data that starts at `from` ends: the first 0xFF (of a run of fill
// bytes) that begins a marker other than a restart marker. 0 when the file ends first.
size_t EntropyEnd(const BYTE* file, size_t size, size_t from) {
    size_t i = from;
    while (i + 1 < size) {
        // The next 0xFF before the last byte: the library's search takes many bytes a step.
        const void* ff = std::memchr(file + i, 0xFF, size - 1 - i);
        if (!ff)
            return 0;
        // From here to the return, `i` moves to the last 0xFF of the run while `run` keeps the
        // first: for FF FF D9 the data ends at the first FF.
        i = static_cast<size_t>(static_cast<const BYTE*>(ff) - file);
        size_t run = i;
        while (i + 1 < size && file[i + 1] == 0xFF)
            ++i;  // fill bytes before a marker
        if (i + 1 >= size)
            return 0;
        const BYTE next = file[i + 1];
        // A stuffed FF 00 is a data byte of 0xFF and restart markers belong to the scan, so the
        // search goes on past both.
        if (next == 0x00 || IsRestart(next)) {
            i += 2;
            continue;
        }
        return run;
    }
    return 0;
}

}  // namespace

SegmentReader::SegmentReader(const BYTE* file, size_t size) : file_(file), size_(size) {}

bool SegmentReader::StartsWithSoi() const {
    return size_ >= 2 && file_[0] == 0xFF && file_[1] == kSoi;
}

bool SegmentReader::Next(Segment* segment, Refusal* refusal) {
    if (ended_)
        return false;
    if (at_ >= size_ || file_[at_] != 0xFF) {
        *refusal = InvalidData(at_ >= size_ ? "file ends before its EOI marker"
                                            : "bytes between segments that are no marker");
        return false;
    }
    // `at` settles on the last 0xFF of the run, so the recorded segment leaves the fill bytes out.
    size_t at = at_;
    while (at + 1 < size_ && file_[at + 1] == 0xFF)
        ++at;  // fill bytes
    if (at + 1 >= size_) {
        *refusal = InvalidData("file ends before its EOI marker");
        return false;
    }
    const BYTE marker = file_[at + 1];
    *segment = Segment();
    segment->marker = marker;
    segment->at = at;
    if (marker == kEoi) {
        ended_ = true;
        segment->length = 0;
        segment->payload = file_ + at + 2;
        // EOI has no length field; setting this makes end() give the byte after the marker instead
        // of at + 4.
        segment->entropyEnd = at + 2;
        return true;
    }
    // These codes have no length field, so the two bytes after them must not be read as one.
    if (marker == 0x00 || marker == 0x01 || marker == kSoi || IsRestart(marker)) {
        *refusal = InvalidData("a marker without a segment where a segment belongs");
        return false;
    }
    // The marker and its length field take four bytes; at + 1 is already known to be inside the
    // file, so the subtraction cannot wrap.
    if (size_ - at < 4) {
        *refusal = InvalidData("segment length past the end of the file");
        return false;
    }
    const size_t length = (size_t{file_[at + 2]} << 8) | file_[at + 3];
    if (length < 2) {
        *refusal = InvalidData("segment length below 2");
        return false;
    }
    // The length counts its own two bytes but not the marker's. A value of 67 means 65 payload
    // bytes, with the next marker 69 bytes after this one.
    if (length > size_ - at - 2) {
        *refusal = InvalidData("segment length past the end of the file");
        return false;
    }
    segment->payload = file_ + at + 4;
    segment->length = length - 2;
    at_ = at + 2 + length;
    if (marker == kSos) {
        segment->entropyBegin = at_;
        const size_t end = EntropyEnd(file_, size_, at_);
        // 0 can stand for "not found" because coded data starts after SOI and the scan header, so
        // a real end is above 0.
        if (!end) {
            *refusal = InvalidData("entropy-coded data runs to the end of the file");
            return false;
        }
        segment->entropyEnd = end;
        at_ = end;
    }
    return true;
}

}  // namespace jpeg
