// The variant table: one small source file of each kind that bitmap readers meet (info headers
// of every revision, odd planes, 16-bit layouts, 2- and 4-bit and run-length indexed files,
// 1-bit palettes, a true-colour file with a palette, 32-bit bit fields), each with the pixels
// it shows and what the engine must make of it. The same table runs in the host build and
// under Wine, through the engine, through tamoscn-adjust and through the module. It records
// what each platform's decoder makes of each file: Wine's as observed, and the host stand-in's,
// which gives Windows' recorded answers; where they differ, so may the verdict (a file the
// decoder refuses is refused with its mapped Status), and each build checks its own.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/com_api.h"

namespace variant_kinds {

enum class Verdict {
    kAdjusted,   // written with brightness and contrast applied
    kRewritten,  // 1-bit: written as it is, showing the source's pixels
    kRefused,    // refused with `refusal`, nothing written
};

// Which route the engine takes for the kind, and so which rule gives the expected image.
enum class Route {
    kGrey,    // 8 bits: the tone table from the mean grey level (index = grey level)
    kColour,  // the colour matrix, channel by channel
    kOneBit,  // no adjustment
};

struct VariantKind {
    std::string name;
    std::vector<uint8_t> bytes;  // the whole source file
    LONG width = 0;
    LONG height = 0;
    // What the source shows, displayed top row first: 0xRRGGBB per pixel, as its palette or
    // masks give it (8-bit kinds: the grey level, which is also the index).
    std::vector<uint32_t> shown;
    Route route = Route::kColour;
    // The verdict in this build (the Windows build: under Wine).
    Verdict verdict = Verdict::kAdjusted;
    HRESULT refusal = S_OK;  // for kRefused
    // Bits per channel of the least precise format an output may hold (5 for 16-bit sources),
    // so that the comparison allows for the quantisation.
    int channelBits = 8;
    // Why the verdict is what it is, for failure messages.
    std::string why;

    // What this build's platform decoder makes of the file (under Wine, Wine's; on the host,
    // the stand-in's, which are Windows' recorded answers): the pixel format of the bitmap
    // (which need not be the file's), or 0 when it refuses with `decoderStatus`.
    INT decodedFormat = 0;
    int decoderStatus = 0;
    // Wine's decoder faults on this file inside the platform (a page fault in its codec), so
    // the Windows build under Wine cannot run it; the reason is printed when it is skipped.
    bool faultsUnderWine = false;
    // Not empty while the verdict awaits another branch's fix: the missing behaviour.
    std::string awaits;
};

// Every kind, in a fixed order, with unique names usable as test and file names.
const std::vector<VariantKind>& VariantKinds();

// The settings the variant runs use everywhere (engine, tool, module).
constexpr LONG kBrightness = 150;
constexpr LONG kContrast = 300;

const char* VerdictName(Verdict verdict);
void PrintTo(const VariantKind& kind, std::ostream* out);

// The image the engine must produce for the kind at (brightness, contrast), 0xRRGGBB per pixel
// displayed top row first, worked out from the documented rules in double precision (the
// platform rounds its own way; comparisons allow 2 levels plus quantisation).
std::vector<uint32_t> ExpectedImage(const VariantKind& kind, LONG brightness, LONG contrast);

// Largest channel difference allowed between a reader's decode and ExpectedImage.
int Tolerance(const VariantKind& kind);

}  // namespace variant_kinds
