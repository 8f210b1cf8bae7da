/*
 * Takes a JPEG page from source bytes to adjusted file: check, decode, derive a 256-entry table,
 * map the planes through it, encode, write. Both public entry points that decode share one helper,
 * so they refuse the same inputs in the same order. The encoded file is built whole in memory
 * first, so a refusal or an encoding failure comes before the destination is written.
 */
#include "engine/jpeg/jpeg_page.h"

#include "engine/byte_builder.h"
#include "engine/destination_writer.h"
#include "engine/jpeg/jpeg_adjust_planes.h"
#include "engine/jpeg/jpeg_decoder.h"
#include "engine/jpeg/jpeg_encoder.h"

namespace {

// The source checked and decoded; false with `*answer` set otherwise.
bool Decode(const BYTE* file, size_t size, const Adjustment& adjustment, jpeg::Frame* frame,
            jpeg::Planes* planes, PageAnswer* answer) {
    // Negative sizes are tested separately, so they are refused whatever IsWholePage answers for
    // them.
    if (!adjustment.crop.IsWholePage() || adjustment.crop.width < 0 || adjustment.crop.height < 0) {
        *answer = PageAnswer::Refused("a crop of a JPEG page", E_INVALIDARG);
        return false;
    }
    if (!file) {
        *answer = PageAnswer::Refused("no SOI marker", HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
        return false;
    }
    jpeg::Refusal refusal = jpeg::CheckJpegFile(file, size, frame);
    if (!refusal.Refused()) {
        // Decoding reports in two ways: a failed HRESULT becomes Failed, while a fault found in
        // the coded data comes back in `refusal` and is answered below together with the structure
        // check's.
        const HRESULT hr = jpeg::DecodeJpeg(file, size, *frame, planes, &refusal);
        if (FAILED(hr)) {
            *answer = PageAnswer::Failed(hr, 0);
            return false;
        }
    }
    if (refusal.Refused()) {
        *answer = PageAnswer::Refused(refusal.check, refusal.code);
        return false;
    }
    return true;
}

}  // namespace

bool LooksLikeJpeg(const BYTE* head, size_t size) {
    // The size test stands before the indexing, so a null or short head gives false unread.
    return head && size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

bool JpegPageTable(const BYTE* file, size_t size, const Adjustment& adjustment, BYTE table[256],
                   PageAnswer* answer) {
    jpeg::Frame frame;
    jpeg::Planes planes;
    if (!Decode(file, size, adjustment, &frame, &planes, answer))
        return false;
    jpeg::JpegPageTable(frame, planes, adjustment.brightness, adjustment.contrast, table);
    return true;
}

PageAnswer AdjustJpegPage(const BYTE* file, size_t size, IStream* destination,
                          const Adjustment& adjustment) {
    jpeg::Frame frame;
    jpeg::Planes planes;
    PageAnswer answer;
    if (!Decode(file, size, adjustment, &frame, &planes, &answer))
        return answer;
    // Tested after decoding, so a file that is refused gets its refusal even when the destination
    // is null.
    if (!destination)
        return PageAnswer::Failed(E_INVALIDARG, 0);
    BYTE table[256];
    // The table is derived from the planes as decoded, so it has to be made before AdjustPlanes
    // changes them.
    jpeg::JpegPageTable(frame, planes, adjustment.brightness, adjustment.contrast, table);
    HRESULT hr = jpeg::AdjustPlanes(frame, &planes, table);
    if (FAILED(hr))
        return PageAnswer::Failed(hr, 0);
    ByteBuilder written;
    hr = jpeg::EncodeJpeg(file, size, frame, &planes, &written);
    if (FAILED(hr))
        return PageAnswer::Failed(hr, 0);
    // The page is given back before the file is written: the peak is the source, the planes
    // and the file, not the planes again beside the writer's block.
    planes = jpeg::Planes();

    DestinationWriter out(destination);
    // Begin needs the exact size, known only now that encoding is complete; each later step runs
    // only if the one before succeeded.
    hr = out.Begin(written.size());
    if (SUCCEEDED(hr))
        hr = out.Put(written.data(), written.size());
    if (SUCCEEDED(hr))
        hr = out.Finish();
    // Told on failure as well, since both answers below carry the count.
    ULONG64 told = 0;
    TellFileSize(out, hr, written.size(), &told);
    return SUCCEEDED(hr) ? PageAnswer::Adjusted(told) : PageAnswer::Failed(hr, told);
}
