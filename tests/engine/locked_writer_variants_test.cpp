// Sources of many kinds through the colour-matrix path and the locked-pixel writer: other
// info-header revisions, odd planes, 5-5-5 and 5-6-5, 1-bit palettes, a long palette on true
// colour, unusual bit fields, and 2- and 4-bit images. Each comes out as a clear refusal or as
// a file whose header describes its bytes. Both builds: under Wine the platform's own GDI+
// decodes the sources (into formats of its choosing) and reads every written file back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>

#include "engine/bitmap_file/bitmap_file_page.h"
#include "engine/locked_bitmap_writer.h"
#include "tests/engine/colour_test_helpers.h"
#include "tests/engine/writer_output.h"
#include "tests/support/adjust_call.h"
#include "tests/support/test_printers.h"

using namespace colour_tests;
using namespace test_bitmaps;

namespace {

constexpr DWORD kSrgb = 0x73524742;  // 'sRGB', the colour space of a V4 or V5 header

// `file` (40-byte info header, masks after it) with an info header of `size` bytes: the masks
// move into the header where it has room for them (from 52 bytes), the rest is zero, and a V4
// or V5 header names sRGB.
std::vector<uint8_t> WithInfoHeader(const std::vector<uint8_t>& file, DWORD size) {
    const bool bitFields = ReadLe32(file, 30) == BI_BITFIELDS;
    const size_t maskBytes = bitFields ? ReadLe32(file, 10) - 54 - 4 * ReadLe32(file, 46) : 0;
    std::vector<uint8_t> header(file.begin() + 14, file.begin() + 54);
    header.resize(size, 0);
    for (size_t i = 0; i < maskBytes && 40 + i < size; ++i)
        header[40 + i] = file[54 + i];
    if (size >= 108)
        WriteLe32(header, 56, kSrgb);
    WriteLe32(header, 0, size);
    const size_t rest = file.size() - 54 - maskBytes;  // palette and pixels
    std::vector<uint8_t> out(14 + header.size() + rest);
    std::memcpy(out.data(), file.data(), 14);
    std::memcpy(out.data() + 14, header.data(), header.size());
    std::memcpy(out.data() + 14 + header.size(), file.data() + 54 + maskBytes, rest);
    WriteLe32(out, 2, static_cast<uint32_t>(out.size()));
    WriteLe32(out, 10, ReadLe32(file, 10) - 40 - static_cast<uint32_t>(maskBytes) + size);
    return out;
}

uint32_t Mix(LONG x, LONG y) {
    uint32_t v = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    v ^= v >> 15;
    return v * 0x2C1B3C6Du;
}

std::vector<uint8_t> TrueColour(int bits) {
    return BitmapBuilder(13, 7, bits)
        .Resolution(11811, 11811)
        .Fill([](LONG x, LONG y) { return Mix(x, y) & 0xFFFFFF; })
        .Build();
}

std::vector<uint8_t> ThirtyTwoBitFields(DWORD red, DWORD green, DWORD blue, bool topDown = false) {
    return BitmapBuilder(13, 7, 32)
        .TopDown(topDown)
        .BitFields(red, green, blue)
        .Fill([](LONG x, LONG y) { return Mix(x, y); })
        .Build();
}

std::vector<uint8_t> Sixteen(bool rgb565) {
    BitmapBuilder builder(13, 7, 16);
    if (rgb565)
        builder.BitFields(0xF800, 0x07E0, 0x001F);
    return builder.Fill([&](LONG x, LONG y) { return Mix(x, y) & (rgb565 ? 0xFFFFu : 0x7FFFu); })
        .Build();
}

std::vector<uint8_t> OneBit(std::vector<RGBQUAD> palette) {
    return BitmapBuilder(19, 6, 1)
        .Palette(std::move(palette))
        .Resolution(3780, 3780)
        .Fill([](LONG x, LONG y) { return Mix(x, y) >> 7 & 1; })
        .Build();
}

const RGBQUAD kWhite{0xFF, 0xFF, 0xFF, 0};
const RGBQUAD kBlack{0, 0, 0, 0};

// The channel that `mask` selects in `value`, scaled to 8 bits (5 and 6 bits repeat their top
// bits, as readers expand them).
uint32_t MaskedChannel(uint32_t value, uint32_t mask) {
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    int width = 0;
    while (mask >> (shift + width) & 1)
        ++width;
    const uint32_t v = (value & mask) >> shift;
    if (width >= 8)
        return v >> (width - 8);
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += width)
        out = out << width | v;
    return out >> ((8 + width - 1) / width * width - 8);
}

// The colours of a file as displayed, 0xRRGGBB, row after row, read by the project's own
// parser; false when it cannot read them.
bool FileColours(const std::vector<uint8_t>& file, std::vector<uint32_t>* colours,
                 std::string* error) {
    ParsedBitmap p;
    if (!ReadBitmap(file, &p, error))
        return false;
    colours->clear();
    const int bits = p.info.biBitCount;
    for (LONG y = 0; y < p.height; ++y) {
        for (LONG x = 0; x < p.width; ++x) {
            const uint32_t v = p.PixelAt(x, y);
            uint32_t rgb = 0;
            if (bits <= 8) {
                if (v >= p.palette.size()) {
                    *error = "index beyond the palette";
                    return false;
                }
                const RGBQUAD& e = p.palette[v];
                rgb = static_cast<uint32_t>(e.rgbRed) << 16 | e.rgbGreen << 8 | e.rgbBlue;
            } else {
                // The masks the file declares, or the default ones of its depth.
                const uint32_t red = !p.masks.empty() ? p.masks[0] : bits == 16 ? 0x7C00 : 0xFF0000;
                const uint32_t green = !p.masks.empty() ? p.masks[1] : bits == 16 ? 0x03E0 : 0xFF00;
                const uint32_t blue = !p.masks.empty() ? p.masks[2] : bits == 16 ? 0x001F : 0xFF;
                rgb = MaskedChannel(v, red) << 16 | MaskedChannel(v, green) << 8 |
                      MaskedChannel(v, blue);
            }
            colours->push_back(rgb);
        }
    }
    return true;
}

// The colours of a GDI+ bitmap as the platform holds them (locked in its own format),
// 0xRRGGBB row after row.
HRESULT BitmapColours(Gdiplus::Bitmap* bitmap, std::vector<uint32_t>* colours,
                      Gdiplus::PixelFormat* format) {
    using namespace Gdiplus::DllExports;
    *format = bitmap->GetPixelFormat();
    const UINT width = bitmap->GetWidth(), height = bitmap->GetHeight();
    std::vector<uint32_t> palette;
    if (*format & PixelFormatIndexed) {
        INT size = 0;
        if (GdipGetImagePaletteSize(NativeImage(bitmap), &size) != Gdiplus::Ok || size < 8)
            return E_FAIL;
        std::vector<uint32_t> record(static_cast<size_t>(size + 3) / 4);
        auto* p = reinterpret_cast<Gdiplus::ColorPalette*>(record.data());
        if (GdipGetImagePalette(NativeImage(bitmap), p, size) != Gdiplus::Ok)
            return E_FAIL;
        palette.assign(record.begin() + 2, record.begin() + 2 + p->Count);
    }
    BitmapLock lock;
    const HRESULT hr =
        lock.Lock(bitmap, Gdiplus::Rect(0, 0, width, height), Gdiplus::ImageLockModeRead, *format);
    if (FAILED(hr))
        return hr;
    const Gdiplus::BitmapData& d = lock.data();
    const int bits = *format >> 8 & 0xFF;
    colours->clear();
    for (UINT y = 0; y < height; ++y) {
        const BYTE* row = static_cast<const BYTE*>(d.Scan0) + static_cast<ptrdiff_t>(y) * d.Stride;
        for (UINT x = 0; x < width; ++x) {
            uint32_t rgb = 0;
            if (bits <= 8) {
                const unsigned index = bits == 8   ? row[x]
                                       : bits == 4 ? row[x / 2] >> (x % 2 ? 0 : 4) & 15
                                                   : row[x / 8] >> (7 - x % 8) & 1;
                if (index >= palette.size())
                    return E_FAIL;
                rgb = palette[index] & 0xFFFFFF;
            } else if (bits == 16) {
                const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                const bool rgb565 = *format == PixelFormat16bppRGB565;
                rgb = MaskedChannel(v, rgb565 ? 0xF800 : 0x7C00) << 16 |
                      MaskedChannel(v, rgb565 ? 0x07E0 : 0x03E0) << 8 | MaskedChannel(v, 0x001F);
            } else {
                const BYTE* p = row + (bits / 8) * x;
                rgb = static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
            }
            colours->push_back(rgb);
        }
    }
    return S_OK;
}

std::string Hex(uint32_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

enum class Verdict {
    Adjusted,      // drawn through the matrix: within a few levels of the expected colour
    Rewritten,     // 1 bit: the source's colours exactly
    MayBeRefused,  // a platform's decoder may refuse the file; else adjusted
    RefusedKind,   // 2 and 4 bits, run lengths: ERROR_INVALID_PIXEL_FORMAT everywhere, before
                   // decoding
    RefusedMasks   // 32-bit bit fields but the standard ones: the same, and no decoder is
                   // handed them here either (one faults on them)
};

struct VariantCase {
    const char* name;
    std::vector<uint8_t> (*source)();  // the file with a 40-byte header, masks after it
    DWORD infoHeader;                  // the info header size sent (40 = as built)
    Verdict verdict;
    void (*edit)(std::vector<uint8_t>&);  // a last change to the file sent, or null
};

void PrintTo(const VariantCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<VariantCase> VariantCases() {
    return {
        {"V4TrueColour", [] { return TrueColour(24); }, 108, Verdict::Adjusted, nullptr},
        {"V5TrueColour", [] { return TrueColour(24); }, 124, Verdict::Adjusted, nullptr},
        {"Header52", [] { return TrueColour(24); }, 52, Verdict::MayBeRefused, nullptr},
        {"Header56", [] { return TrueColour(24); }, 56, Verdict::MayBeRefused, nullptr},
        {"Header64", [] { return TrueColour(24); }, 64, Verdict::MayBeRefused, nullptr},
        {"V5ThirtyTwo", [] { return TrueColour(32); }, 124, Verdict::Adjusted, nullptr},
        {"V4BitFields888",
         [] {
             return BitmapBuilder(13, 7, 32)
                 .BitFields(0xFF0000, 0xFF00, 0xFF)
                 .Fill([](LONG x, LONG y) { return Mix(x, y) & 0xFFFFFF; })
                 .Build();
         },
         108, Verdict::Adjusted, nullptr},
        {"PlanesThirtyThousand", [] { return TrueColour(24); }, 40, Verdict::MayBeRefused,
         [](std::vector<uint8_t>& f) { f[26] = 0x30, f[27] = 0x75; }},
        {"Rgb555", [] { return Sixteen(false); }, 40, Verdict::Adjusted, nullptr},
        {"Rgb565", [] { return Sixteen(true); }, 40, Verdict::Adjusted, nullptr},
        {"V5Rgb565", [] { return Sixteen(true); }, 124, Verdict::Adjusted, nullptr},
        {"OneBitWhiteThenBlack",
         [] {
             return OneBit({kWhite, kBlack});
         },
         40, Verdict::Rewritten, nullptr},
        {"OneBitColouredPair",
         [] {
             return OneBit({{0x20, 0x80, 0xE0, 0}, {0x90, 0x10, 0x30, 0}});
         },
         40, Verdict::Rewritten, nullptr},
        {"V5OneBitWhiteThenBlack",
         [] {
             return OneBit({kWhite, kBlack});
         },
         124, Verdict::Rewritten, nullptr},
        {"TrueColourWith300Entries",
         [] {
             return BitmapBuilder(13, 7, 24)
                 .Palette(std::vector<RGBQUAD>(300, RGBQUAD{1, 2, 3, 0}))
                 .Fill([](LONG x, LONG y) { return Mix(x, y) & 0xFFFFFF; })
                 .Build();
         },
         40, Verdict::Adjusted, nullptr},
        // 32-bit bit fields other than the standard masks are refused before decoding (one
        // platform's decoder crashes on bottom-up x-b-g-r, and refuses most others).
        {"BitFieldsXbgr", [] { return ThirtyTwoBitFields(0xFF, 0xFF00, 0xFF0000); }, 40,
         Verdict::RefusedMasks, nullptr},
        {"BitFieldsXbgrTopDown", [] { return ThirtyTwoBitFields(0xFF, 0xFF00, 0xFF0000, true); },
         40, Verdict::RefusedMasks, nullptr},
        {"V5BitFieldsXbgr", [] { return ThirtyTwoBitFields(0xFF, 0xFF00, 0xFF0000); }, 124,
         Verdict::RefusedMasks, nullptr},
        {"BitFieldsInTheHighBytes", [] { return ThirtyTwoBitFields(0xFF000000, 0xFF0000, 0xFF00); },
         40, Verdict::RefusedMasks, nullptr},
        {"BitFieldsTenBits", [] { return ThirtyTwoBitFields(0x3FF00000, 0xFFC00, 0x3FF); }, 40,
         Verdict::RefusedMasks, nullptr},
        {"FourBit",
         [] {
             return BitmapBuilder(13, 7, 4)
                 .Fill([](LONG x, LONG y) { return Mix(x, y) & 15; })
                 .Build();
         },
         40, Verdict::RefusedKind, nullptr},
        {"TwoBit",
         [] {
             return BitmapBuilder(16, 7, 4)
                 .Fill([](LONG x, LONG y) { return Mix(x, y) & 3; })
                 .Build();
         },
         40, Verdict::RefusedKind,
         // The 4-bit rows hold 2-bit rows of twice the width; four palette entries.
         [](std::vector<uint8_t>& f) {
             f[28] = 2;
             WriteLe32(f, 18, 32);
             WriteLe32(f, 46, 4);
         }},
        {"RunLengthFourBit",
         [] {
             // Two rows of 13 pixels each as one run of alternating indices 1 and 2, then the
             // end of the bitmap.
             std::vector<uint8_t> f = BitmapBuilder(13, 2, 4).Build();
             f.resize(ReadLe32(f, 10));
             for (uint8_t b : {13, 0x12, 0, 0, 13, 0x12, 0, 1})
                 f.push_back(b);
             WriteLe32(f, 2, static_cast<uint32_t>(f.size()));
             WriteLe32(f, 30, BI_RLE4);
             WriteLe32(f, 34, 8);
             return f;
         },
         40, Verdict::RefusedKind, nullptr},
    };
}

class Variants : public GdiplusStarted, public ::testing::WithParamInterface<VariantCase> {
  protected:
    std::vector<uint8_t> Sent() const {
        const VariantCase& c = GetParam();
        std::vector<uint8_t> file = c.source();
        if (c.infoHeader != 40)
            file = WithInfoHeader(file, c.infoHeader);
        if (c.edit)
            c.edit(file);
        return file;
    }
};

// The whole engine: a clear refusal, or a file that describes its bytes and holds the
// adjusted image (1 bit: the source's colours).
TEST_P(Variants, EngineOutputIsTheImageOrAClearRefusal) {
    const VariantCase& c = GetParam();
    const LONG brightness = 150, contrast = 300;
    ComPtr<IStream> in = StreamWithBytes(Sent());
    ComPtr<IStream> out = EmptyStream();
    ULONG64 size = 0xABCD;
    const HRESULT hr = AdjustBitmapStreamCode(in.get(), out.get(), {brightness, contrast}, &size);
    if (c.verdict == Verdict::RefusedKind || c.verdict == Verdict::RefusedMasks) {
        EXPECT_HR_EQ(hr, HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT)) << c.name;
        EXPECT_EQ(StreamSize(out.get()), 0u) << c.name;
        return;
    }
    if (c.verdict == Verdict::MayBeRefused && FAILED(hr)) {
        EXPECT_EQ(StreamSize(out.get()), 0u) << c.name;
        return;
    }
    ASSERT_HR_EQ(hr, S_OK) << c.name;
    const std::vector<uint8_t> file = StreamBytes(out.get());
    EXPECT_EQ(size, file.size()) << c.name;
    EXPECT_EQ(ReadLe32(file, 2), file.size()) << c.name;
    EXPECT_EQ(ReadLe32(file, 14), 40u) << c.name;
    EXPECT_EQ(ReadLe16(file, 26), 1u) << c.name;
    const uint32_t compression = ReadLe32(file, 30);
    const uint32_t bits = ReadLe16(file, 28);
    const uint32_t colours = ReadLe32(file, 46);
    EXPECT_TRUE(compression == BI_RGB || (compression == BI_BITFIELDS && bits >= 16))
        << c.name << ": compression " << compression << " at " << bits << " bits";
    EXPECT_EQ(ReadLe32(file, 10), 54 + (compression == BI_BITFIELDS ? 12 : 0) + 4 * colours)
        << c.name;
    if (bits > 8) {
        EXPECT_EQ(colours, 0u) << c.name;
    }

    std::vector<uint32_t> got, source;
    std::string error;
    ASSERT_TRUE(FileColours(file, &got, &error)) << c.name << ": " << error;
    ASSERT_TRUE(FileColours(c.source(), &source, &error)) << c.name << ": " << error;
    ASSERT_EQ(got.size(), source.size()) << c.name;
    // 5 bits a channel in the file written: the expected level is rounded there too.
    const int tolerance = bits == 16 ? 9 : 2;
    const ColourMatrixTerms terms = ColourMatrixTermsFor(brightness, contrast);
    int wrong = 0;
    for (size_t i = 0; i < got.size() && wrong < 5; ++i) {
        for (int shift : {16, 8, 0}) {
            const int in = static_cast<int>(source[i] >> shift & 0xFF);
            const int want = c.verdict == Verdict::Rewritten ? in : ExpectedLevel(in, terms);
            const int have = static_cast<int>(got[i] >> shift & 0xFF);
            if (std::abs(have - want) > (c.verdict == Verdict::Rewritten ? 0 : tolerance)) {
                ADD_FAILURE() << c.name << " pixel " << i << " channel at bit " << shift << ": "
                              << have << ", expected " << want << " (source " << Hex(source[i])
                              << ")";
                ++wrong;
            }
        }
    }
}

// The writer alone: the file written from a decoded source reads back, through the platform's
// own decoder, as exactly the colours that were locked.
class VariantsReadBack : public Variants {};

TEST_P(VariantsReadBack, WrittenFileDecodesToThePixelsLocked) {
    const VariantCase& c = GetParam();
    Decoded decoded;
    Decode(Sent(), &decoded);
    if (FAILED(decoded.hr)) {
        EXPECT_NE(c.verdict, Verdict::Adjusted) << c.name << ": decoding failed";
        EXPECT_NE(c.verdict, Verdict::Rewritten) << c.name << ": decoding failed";
        return;
    }
    std::vector<uint32_t> locked;
    Gdiplus::PixelFormat format = 0;
    ASSERT_HR_EQ(BitmapColours(decoded.bitmap.get(), &locked, &format), S_OK) << c.name;
    const LONG width = static_cast<LONG>(decoded.bitmap->GetWidth());
    const LONG height = static_cast<LONG>(decoded.bitmap->GetHeight());
    ComPtr<IStream> out = EmptyStream();
    ULONG64 size = 0;
    const HRESULT hr = WriteLockedBitmap(
        decoded.bitmap.get(),
        WriterOutput{out.get(), decoded.header, Region(0, 0, width, height), format, 96.0, &size});
    ASSERT_HR_EQ(hr, S_OK) << c.name << " locked as format " << Hex(static_cast<uint32_t>(format));
    const std::vector<uint8_t> file = StreamBytes(out.get());
    EXPECT_EQ(size, file.size()) << c.name;

    ComPtr<IStream> back = StreamWithBytes(file);
    BitmapHolder reread;
    ASSERT_HR_EQ(reread.Create(back.get()), S_OK) << c.name << ": the written file is refused";
    std::vector<uint32_t> readBack;
    Gdiplus::PixelFormat readFormat = 0;
    ASSERT_HR_EQ(BitmapColours(reread.get(), &readBack, &readFormat), S_OK) << c.name;
    ASSERT_EQ(readBack.size(), locked.size()) << c.name;
    int wrong = 0;
    for (size_t i = 0; i < locked.size() && wrong < 5; ++i) {
        if (readBack[i] != locked[i]) {
            ADD_FAILURE() << c.name << " pixel " << i << ": " << Hex(readBack[i]) << ", locked "
                          << Hex(locked[i]) << " (format " << Hex(static_cast<uint32_t>(format))
                          << ", read back as " << Hex(static_cast<uint32_t>(readFormat)) << ")";
            ++wrong;
        }
    }
}

// Every kind but the bit fields refused before decoding: a platform's decoder may crash on
// them, so they are never handed to it.
std::vector<VariantCase> DecodedCases() {
    std::vector<VariantCase> cases;
    for (const VariantCase& c : VariantCases())
        if (c.verdict != Verdict::RefusedMasks)
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, VariantsReadBack, ::testing::ValuesIn(DecodedCases()),
                         test_printers::CaseName());
INSTANTIATE_TEST_SUITE_P(Kinds, Variants, ::testing::ValuesIn(VariantCases()),
                         test_printers::CaseName());

}  // namespace
