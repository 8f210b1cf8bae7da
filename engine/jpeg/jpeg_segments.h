// Walking a JPEG file's markers: each segment's bounds, and where a scan's entropy-coded data
// ends. Nothing here reads past the file; every length is checked against it first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com_api.h"

namespace jpeg {

// Marker codes (the byte after 0xFF).
enum Marker : BYTE {
    kSof0 = 0xC0,  // baseline
    kSof1 = 0xC1,  // extended sequential, Huffman
    kSof2 = 0xC2,  // progressive, Huffman
    kDht = 0xC4,
    kRst0 = 0xD0,
    kRst7 = 0xD7,
    kSoi = 0xD8,
    kEoi = 0xD9,
    kSos = 0xDA,
    kDqt = 0xDB,
    kDnl = 0xDC,
    kDri = 0xDD,
    kApp0 = 0xE0,
    kApp14 = 0xEE,
    kApp15 = 0xEF,
    kCom = 0xFE,
};

inline bool IsAppOrComment(BYTE marker) {
    return (marker >= kApp0 && marker <= kApp15) || marker == kCom;
}

// A refusal by a named check: the words the trace line gives, and the HRESULT.
struct Refusal {
    const char* check = nullptr;
    HRESULT code = S_OK;
    bool Refused() const { return check != nullptr; }
};
Refusal InvalidData(const char* check);  // HRESULT_FROM_WIN32(ERROR_INVALID_DATA)
Refusal Unsupported(const char* check);  // HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT)

struct Segment {
    BYTE marker = 0;
    size_t at = 0;                  // offset of the marker's 0xFF
    const BYTE* payload = nullptr;  // after the length field
    size_t length = 0;              // payload bytes (the length field's value - 2)
    size_t entropyBegin = 0;        // a scan: its entropy-coded data, restart markers included
    size_t entropyEnd = 0;
    size_t end() const { return entropyEnd ? entropyEnd : at + 4 + length; }
    // The whole segment as it stands in the file: marker, length, payload.
    size_t bytes() const { return 4 + length; }
};

// Segments in file order after SOI. The reader stops at EOI or at the first fault.
class SegmentReader {
  public:
    SegmentReader(const BYTE* file, size_t size);

    // False when the file does not start with SOI.
    bool StartsWithSoi() const;
    // The next segment (EOI gives marker kEoi and no payload). False at a fault, with
    // `*refusal` set, or after EOI.
    bool Next(Segment* segment, Refusal* refusal);

  private:
    const BYTE* file_;
    size_t size_;
    size_t at_ = 2;
    bool ended_ = false;
};

}  // namespace jpeg
