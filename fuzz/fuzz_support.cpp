/*
 * Frames a fuzz run and supplies its streams, size limit and output checks. A run notes the live
 * memory and, when asked, the module count, hands the raw input to the target's body and compares
 * afterwards. Image bodies can ask the bound before doing costly work, wrap bytes in streams and
 * have results read back whole for checking. A broken check aborts the process, so nothing after
 * it runs.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "engine/jpeg/jpeg_frame.h"
#include "engine/jpeg/jpeg_page.h"
#include "platform/bitmap_format.h"
#include "platform/host/fault_injection.h"
#include "platform/host/gdiplus_host.h"
#include "platform/little_endian.h"

void FuzzCheckFailed(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
    std::abort();
}

int FuzzRunChecked(const uint8_t* data, size_t size, void (*body)(FuzzInput&),
                   const volatile LONG* moduleCount) {
    const LONG modulesBefore = moduleCount ? *moduleCount : 0;
    // Taken before the body so that bytes already live are not counted against this run; the GDI+
    // counts have no such baseline and must be zero.
    const size_t liveBefore = host_faults::LiveBytes();
    {
        FuzzInput input(data, size);
        body(input);
    }
    if (moduleCount)
        FUZZ_CHECK(*moduleCount == modulesBefore);
    FuzzCheckNothingLive();
    FUZZ_CHECK(host_faults::LiveBytes() == liveBefore);
    return 0;
}

namespace {

#ifdef TAMOSCN_FUZZ_LARGE_IMAGES
constexpr bool kBoundImages = false;
#else
constexpr bool kBoundImages = true;
#endif

// Widens to 64 bits before negating: 0x80000000 gives 2147483648, where negating in 32 bits would
// overflow. A negative height marks a top-down bitmap and costs as much as a positive one.
int64_t Magnitude(uint32_t bits) {
    const int64_t value = static_cast<int32_t>(bits);
    return value < 0 ? -value : value;
}

}  // namespace

bool FuzzImageWithinBound(const std::vector<uint8_t>& file) {
    if (!kBoundImages)
        return true;
    // A JPEG file declares its pixels in its frame, once its structure is checked.
    if (LooksLikeJpeg(file.data(), file.size())) {
        jpeg::Frame frame;
        // A refused file counts as within the bound, so refusals stay under test and the frame is
        // only read after a passed check. Widening the width first keeps the product from wrapping
        // at 32 bits.
        return jpeg::CheckJpegFile(file.data(), file.size(), &frame).Refused() ||
               uint64_t{frame.width} * frame.height <= kFuzzJpegPixels;
    }
    // File header (14 bytes), then the info header: width at 18, height at 22, depth at 28,
    // biSizeImage at 34. A shorter file declares no image.
    if (file.size() < 38)
        return true;
    const int64_t width = Magnitude(little_endian::Read32(file.data() + 18));
    const int64_t rows = Magnitude(little_endian::Read32(file.data() + 22));
    const int64_t declaredBits = little_endian::Read16(file.data() + 28);
    // Shallower depths are weighed as 8 bits: a 1-bit row 800 pixels wide counts as 800 bytes, not
    // 100.
    const int64_t bits = declaredBits > 8 ? declaredBits : 8;
    // At most 2^31 x 2^16 bits: no overflow.
    const int64_t stride = static_cast<int64_t>(bitmap_format::RowBytes(width, bits));
    const uint64_t sizeImage = little_endian::Read32(file.data() + 34);
    // rows x stride may not fit in 64 bits: divide instead.
    const bool rowsFit = stride == 0 || rows <= static_cast<int64_t>(kFuzzPixelBytes) / stride;
    // With a stride of 3000 the quotient is 349, so 349 rows pass and 350 do not. A stride of 0
    // passes whatever the rows, but the declared image size must still fit.
    return rowsFit && sizeImage <= kFuzzPixelBytes;
}

ComPtr<IStream> FuzzStreamWith(const std::vector<uint8_t>& bytes) {
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) || !stream)
        return {};
    ULONG written = 0;
    if (!bytes.empty() &&
        FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)))
        return {};
    // Writing left the position at the end; a reader starting there would see an empty stream.
    LARGE_INTEGER start = {};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        return {};
    return stream;
}

ULONG64 FuzzStreamSize(IStream* stream) {
    STATSTG stat = {};
    FUZZ_CHECK(SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)));
    return stat.cbSize.QuadPart;
}

std::vector<uint8_t> FuzzStreamBytes(IStream* stream) {
    const ULONG64 size = FuzzStreamSize(stream);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    LARGE_INTEGER start = {};
    FUZZ_CHECK(SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr)));
    // Stays 0 for an empty stream, where no Read is made, so the comparison below holds there too;
    // a short read fails it.
    ULONG read = 0;
    if (!bytes.empty())
        FUZZ_CHECK(SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)));
    FUZZ_CHECK(read == bytes.size());
    return bytes;
}

void FuzzCheckWrittenBitmap(IStream* destination, ULONG64 reportedSize) {
    const std::vector<uint8_t> file = FuzzStreamBytes(destination);
    FUZZ_CHECK(reportedSize == file.size());
    // Must come before the fields are read, since they reach up to byte 13; 54 is the 14-byte file
    // header plus a 40-byte info header.
    FUZZ_CHECK(file.size() >= 54);
    FUZZ_CHECK(file[0] == 'B' && file[1] == 'M');
    const uint32_t bfSize = little_endian::Read32(file.data() + 2);
    const uint32_t bfOffBits = little_endian::Read32(file.data() + 10);
    FUZZ_CHECK(bfSize == file.size());
    // An offset equal to the file's size passes, so a file without pixel bytes is accepted.
    FUZZ_CHECK(bfOffBits >= 54 && bfOffBits <= file.size());
}

void FuzzCheckWrittenDib(IStream* destination, ULONG64 reportedSize) {
    const std::vector<uint8_t> dib = FuzzStreamBytes(destination);
    FUZZ_CHECK(reportedSize == dib.size());
    FUZZ_CHECK(dib.size() >= 40);
    FUZZ_CHECK(little_endian::Read32(dib.data()) == 40);  // the writers' info header
}

void FuzzCheckNothingLive() {
    const host_gdiplus::LiveObjects live = host_gdiplus::Live();
    FUZZ_CHECK(live.startups == 0);
    FUZZ_CHECK(live.images == 0);
    FUZZ_CHECK(live.graphics == 0);
    FUZZ_CHECK(live.attributes == 0);
    FUZZ_CHECK(live.locks == 0);
    FUZZ_CHECK(live.allocations == 0);
}
