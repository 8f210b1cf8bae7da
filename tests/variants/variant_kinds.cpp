#include "tests/variants/variant_kinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/gdiplus_api.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/test_printers.h"
#include "tests/variants/read_back.h"

namespace variant_kinds {
namespace {

using test_bitmaps::BitmapBuilder;

// Small and odd-sized, so that every row has padding and the colour matrix stays quick
// under Wine.
constexpr LONG kWidth = 13;
constexpr LONG kHeight = 7;

uint32_t Rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}
int Red(uint32_t rgb) {
    return rgb >> 16 & 0xFF;
}
int Green(uint32_t rgb) {
    return rgb >> 8 & 0xFF;
}
int Blue(uint32_t rgb) {
    return rgb & 0xFF;
}

// A colour per position: ramps in red and green, a product in blue, black and white corners.
uint32_t ColourAt(LONG x, LONG y) {
    if (x == 0 && y == 0)
        return 0x000000;
    if (x == kWidth - 1 && y == kHeight - 1)
        return 0xFFFFFF;
    return Rgb(20 + 17 * x, 30 + 30 * y, (x * y * 7 + 40) % 256);
}

uint8_t GreyAt(LONG x, LONG y) {
    return static_cast<uint8_t>((x * 19 + y * 23 + 10) % 256);
}

// A 5- or 6-bit channel as readers widen it to 8 bits.
int Widen(int value, int bits) {
    return value << (8 - bits) | value >> (2 * bits - 8);
}

RGBQUAD Quad(uint32_t rgb) {
    return RGBQUAD{static_cast<BYTE>(Blue(rgb)), static_cast<BYTE>(Green(rgb)),
                   static_cast<BYTE>(Red(rgb)), 0};
}

std::vector<RGBQUAD> Quads(const std::vector<uint32_t>& colours) {
    std::vector<RGBQUAD> quads;
    for (uint32_t c : colours)
        quads.push_back(Quad(c));
    return quads;
}

const std::vector<uint32_t>& SixteenColours() {
    static const std::vector<uint32_t> colours = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF2010, 0x20E030, 0xF0F040, 0x3040F0, 0xE050D0, 0x40E0E0, 0xFFFFFF};
    return colours;
}

// The kind's pixels: the value the builder stores at (x, y), and what that value shows.
struct Pattern {
    std::function<uint32_t(LONG, LONG)> stored;
    std::function<uint32_t(LONG, LONG)> shown;
};

Pattern GreyPattern() {
    return {[](LONG x, LONG y) { return GreyAt(x, y); },
            [](LONG x, LONG y) {
                const uint32_t g = GreyAt(x, y);
                return Rgb(g, g, g);
            }};
}

Pattern IndexedPattern(const std::vector<uint32_t>& palette,
                       std::function<uint32_t(LONG, LONG)> index) {
    return {index, [palette, index](LONG x, LONG y) { return palette[index(x, y)]; }};
}

Pattern Colour24() {
    return {ColourAt, ColourAt};
}

// 32-bit pixels with each channel at the byte (or bit) position its mask gives.
Pattern Colour32(DWORD red, DWORD green, DWORD blue, DWORD alpha) {
    auto place = [](int value, DWORD mask) -> uint32_t {
        if (mask == 0)
            return 0;
        const auto [shift, width] = FieldOf(mask);
        const uint32_t scaled =
            width >= 8 ? static_cast<uint32_t>(value) << (width - 8) | value >> (16 - width)
                       : static_cast<uint32_t>(value) >> (8 - width);
        return scaled << shift & mask;
    };
    return {[=](LONG x, LONG y) {
                const uint32_t c = ColourAt(x, y);
                return place(Red(c), red) | place(Green(c), green) | place(Blue(c), blue) |
                       place(255, alpha);
            },
            ColourAt};
}

Pattern Colour16(bool sixFiveSix) {
    auto fields = [](LONG x, LONG y, int greenBits) {
        const int r = (x * 2 + 3) % 32;
        const int g = (y * (greenBits == 6 ? 9 : 4) + 1) % (1 << greenBits);
        const int b = (x + y * 3) % 32;
        return std::array<int, 3>{r, g, b};
    };
    const int greenBits = sixFiveSix ? 6 : 5;
    return {[=](LONG x, LONG y) {
                const auto f = fields(x, y, greenBits);
                return static_cast<uint32_t>(f[0] << (5 + greenBits) | f[1] << 5 | f[2]);
            },
            [=](LONG x, LONG y) {
                const auto f = fields(x, y, greenBits);
                return Rgb(Widen(f[0], 5), Widen(f[1], greenBits), Widen(f[2], 5));
            }};
}

// What a decoder answers for a file: the bitmap's pixel format, or 0 and the refusal's Status.
struct DecoderAnswer {
    INT format = 0;
    Gdiplus::Status status = Gdiplus::Ok;
};

// The Status each platform's decoder refuses a bitmap file with: Wine's GenericError as
// observed; Windows' OutOfMemory as recorded, which the host stand-in gives.
constexpr Gdiplus::Status kWineRefusal = Gdiplus::GenericError;
constexpr Gdiplus::Status kWindowsRefusal = Gdiplus::OutOfMemory;

// The engine's report of a decoder refusal (DecoderRefusal(), engine/page_refusal.h): one
// verdict, whatever the Status.
HRESULT ReportedAs(Gdiplus::Status) {
    return HRESULT_FROM_WIN32(ERROR_UNSUPPORTED_TYPE);
}

// One kind under construction: the file's shape, then its verdict and each platform's
// decoder answer. Done() keeps what this build's platform answers.
class Kind {
  public:
    Kind(const char* name, int bits, Pattern pattern,
         std::function<void(BitmapBuilder&)> shape = nullptr)
        : builder_(kWidth, kHeight, bits) {
        builder_.Fill(pattern.stored).Resolution(11811, 11811);  // 300 dpi
        if (shape)
            shape(builder_);
        kind_.name = name;
        kind_.width = kWidth;
        kind_.height = kHeight;
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x)
                kind_.shown.push_back(pattern.shown(x, y));
        kind_.route = bits == 8 ? Route::kGrey : bits == 1 ? Route::kOneBit : Route::kColour;
        kind_.verdict = bits == 1 ? Verdict::kRewritten : Verdict::kAdjusted;
        kind_.channelBits = bits == 16 ? 5 : 8;
    }
    // Every platform's decoder gives `format`.
    Kind& Decodes(INT format) { return WineDecodes(format).HostDecodes(format); }
    // Every platform's decoder refuses the file, each with its own Status.
    Kind& DecoderRefuses() { return WineRefuses().HostRefuses(); }
    Kind& WineDecodes(INT format) {
        wine_ = {format, Gdiplus::Ok};
        return *this;
    }
    Kind& WineRefuses() {
        wine_ = {0, kWineRefusal};
        return *this;
    }
    Kind& HostDecodes(INT format) {
        host_ = {format, Gdiplus::Ok};
        return *this;
    }
    Kind& HostRefuses() {
        host_ = {0, kWindowsRefusal};
        return *this;
    }
    // The engine refuses the file itself, with `hr`, on every platform.
    Kind& Refused(HRESULT hr) {
        kind_.verdict = Verdict::kRefused;
        kind_.refusal = hr;
        return *this;
    }
    Kind& Why(const char* why) {
        kind_.why = why;
        return *this;
    }
    Kind& FaultsUnderWine() {
        kind_.faultsUnderWine = true;
        return *this;
    }
    Kind& Awaits(const char* what) {
        kind_.awaits = what;
        return *this;
    }
    VariantKind Done() {
        kind_.bytes = builder_.Build();
#ifdef _WIN32
        const DecoderAnswer answer = wine_;
#else
        const DecoderAnswer answer = host_;
#endif
        kind_.decodedFormat = answer.format;
        kind_.decoderStatus = answer.status;
        // The grey path reads the pixels itself; the others refuse what the decoder refuses.
        if (kind_.verdict != Verdict::kRefused && kind_.route != Route::kGrey &&
            answer.format == 0 && !kind_.faultsUnderWine) {
            kind_.verdict = Verdict::kRefused;
            kind_.refusal = ReportedAs(answer.status);
            if (kind_.why.empty())
                kind_.why = "the platform's decoder refuses the file";
        }
        return std::move(kind_);
    }

  private:
    BitmapBuilder builder_;
    VariantKind kind_;
    DecoderAnswer wine_;
    DecoderAnswer host_;
};

std::function<void(BitmapBuilder&)> Header(DWORD bytes) {
    return [bytes](BitmapBuilder& b) { b.InfoHeaderSize(bytes); };
}

std::function<void(BitmapBuilder&)> Planes(WORD planes) {
    return [planes](BitmapBuilder& b) {
        b.EditHeaders(
            [planes](BITMAPFILEHEADER&, BITMAPINFOHEADER& info) { info.biPlanes = planes; });
    };
}

std::function<void(BitmapBuilder&)> Masks(DWORD red, DWORD green, DWORD blue, DWORD alpha = 0,
                                          DWORD headerBytes = 40, bool topDown = false) {
    return [=](BitmapBuilder& b) {
        b.BitFields(red, green, blue, alpha).InfoHeaderSize(headerBytes).TopDown(topDown);
    };
}

std::function<void(BitmapBuilder&)> WithPalette(std::vector<uint32_t> colours) {
    return [colours](BitmapBuilder& b) { b.Palette(Quads(colours)); };
}

// The engine refuses every (bit count, compression, masks) it does not adjust before decoding.
const HRESULT kLayoutRefused = HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT);

std::vector<VariantKind> BuildKinds() {
    const std::vector<uint32_t> four = {0xC81E28, 0x14B43C, 0x283CDC, 0xF0F0F0};
    const std::vector<uint32_t>& sixteen = SixteenColours();
    auto twoBitIndex = [](LONG x, LONG y) { return static_cast<uint32_t>((x + y) % 4); };
    auto fourBitIndex = [](LONG x, LONG y) { return static_cast<uint32_t>((x / 2 + y * 3) % 16); };
    // Runs on the left (encoded runs), distinct neighbours on the right (literal stretches).
    auto runIndex = [](LONG x, LONG y) {
        return static_cast<uint32_t>(x < 6 ? (y * 5) % 16 : (x + y) % 16);
    };
    auto oneBitIndex = [](LONG x, LONG y) { return static_cast<uint32_t>((x / 2 + y) % 2); };
    const std::vector<uint32_t> blackWhite = {0x000000, 0xFFFFFF};
    const std::vector<uint32_t> whiteBlack = {0xFFFFFF, 0x000000};
    const std::vector<uint32_t> twoColours = {0x1E3C96, 0xFADC50};
    std::vector<uint32_t> hint(300);
    for (size_t i = 0; i < hint.size(); ++i)
        hint[i] = Rgb(static_cast<int>(i % 256), static_cast<int>(255 - i % 256), 128);
    const Pattern bgrx = Colour32(0xFF0000, 0xFF00, 0xFF, 0);
    const Pattern bgra = Colour32(0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    const Pattern xbgr = Colour32(0xFF, 0xFF00, 0xFF0000, 0);

    std::vector<VariantKind> kinds;
    auto add = [&](Kind& kind) { kinds.push_back(kind.Done()); };

    // The references: 40-byte headers, the formats every decoder keeps.
    {
        Kind grey("grey8_info40", 8, GreyPattern());
        add(grey.Decodes(PixelFormat8bppIndexed));
        Kind rgb24("rgb24_info40", 24, Colour24());
        add(rgb24.Decodes(PixelFormat24bppRGB));
        Kind rgb32("rgb32_info40", 32, bgrx);
        add(rgb32.Decodes(PixelFormat32bppRGB));
    }
    // Info header revisions: the decoder's business, so the verdict is each platform's. Wine
    // decodes 64-byte headers and refuses 52 and 56; Windows (the host) decodes 56 and refuses
    // 52 and 64. The grey path reads the pixels at bfOffBits itself, so its verdict does not
    // depend on the decoder's.
    for (DWORD bytes : {52u, 56u, 64u, 108u, 124u}) {
        const std::string suffix = bytes == 108   ? "v4"
                                   : bytes == 124 ? "v5"
                                                  : "info" + std::to_string(bytes);
        for (int bits : {8, 24}) {
            const INT format = bits == 8 ? PixelFormat8bppIndexed : PixelFormat24bppRGB;
            Kind kind(((bits == 8 ? "grey8_" : "rgb24_") + suffix).c_str(), bits,
                      bits == 8 ? GreyPattern() : Colour24(), Header(bytes));
            if (bytes == 52)
                kind.DecoderRefuses();
            else if (bytes == 56)
                kind.WineRefuses().HostDecodes(format);
            else if (bytes == 64)
                kind.WineDecodes(format).HostRefuses();
            else
                kind.Decodes(format);
            if (bits == 8)
                kind.Why("the grey path reads the pixels itself");
            add(kind);
        }
    }
    {
        Kind v5("rgb32_v5", 32, bgrx, Header(124));
        add(v5.Decodes(PixelFormat32bppRGB));
        Kind alpha("rgb32_v5_alpha", 32, bgra, Masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000, 124));
        add(alpha.Decodes(PixelFormat32bppRGB).Why("decoders ignore the alpha mask"));
    }
    // Planes other than 1: decoders ignore them, but the output must say 1.
    {
        Kind grey("grey8_planes30000", 8, GreyPattern(), Planes(30000));
        add(grey.Decodes(PixelFormat8bppIndexed));
        Kind rgb("rgb24_planes30000", 24, Colour24(), Planes(30000));
        add(rgb.Decodes(PixelFormat24bppRGB));
    }
    // 16 bits: Windows (the host) decodes 5-5-5 and 5-6-5 files into 32 bits, and so the
    // output is 32-bit BI_RGB; Wine keeps 5-5-5 and writes it back as 16 bits.
    {
        Kind plain("rgb16_555", 16, Colour16(false));
        add(plain.WineDecodes(PixelFormat16bppRGB555).HostDecodes(PixelFormat32bppRGB));
        Kind fields("rgb16_555_bitfields", 16, Colour16(false), Masks(0x7C00, 0x03E0, 0x001F));
        add(fields.WineDecodes(PixelFormat16bppRGB555).HostDecodes(PixelFormat32bppRGB));
        Kind six("rgb16_565", 16, Colour16(true), Masks(0xF800, 0x07E0, 0x001F));
        add(six.Decodes(PixelFormat32bppRGB).Why("decoders give 5-6-5 files 32 bits"));
        Kind sixV5("rgb16_565_v5", 16, Colour16(true), Masks(0xF800, 0x07E0, 0x001F, 0, 124));
        add(sixV5.Decodes(PixelFormat32bppRGB));
        Kind odd("rgb16_444_bitfields", 16, Colour16(false), Masks(0x0F00, 0x00F0, 0x000F));
        add(odd.DecoderRefuses()
                .Refused(kLayoutRefused)
                .Why("the engine takes 5-5-5 and 5-6-5 masks only"));
    }
    // Indexed sources of 2 and 4 bits, run-length ones too, are refused by the engine before
    // anything is decoded, so that no platform's decoder decides what they become: Windows'
    // refuses 2-bit files and Wine's turns them into 32 bits; a 4-bit file decodes to 4 bits,
    // which Windows draws into the 16-colour halftone palette (a quantised picture) and Wine
    // draws black; run-length files decode to 32 bits with the skipped pixels undefined.
    {
        Kind two("indexed2", 2, IndexedPattern(four, twoBitIndex), WithPalette(four));
        add(two.WineDecodes(PixelFormat32bppRGB)
                .HostRefuses()
                .Refused(kLayoutRefused)
                .Why("the engine refuses 2-bit files"));
        Kind fourBits("indexed4", 4, IndexedPattern(sixteen, fourBitIndex), WithPalette(sixteen));
        add(fourBits.Decodes(PixelFormat4bppIndexed)
                .Refused(kLayoutRefused)
                .Why("the engine refuses 4-bit files"));
        Kind runs("indexed4_rle4", 4, IndexedPattern(sixteen, runIndex),
                  [&](BitmapBuilder& b) { b.Palette(Quads(sixteen)).RunLength(); });
        add(runs.Decodes(PixelFormat32bppRGB)
                .Refused(kLayoutRefused)
                .Why("the engine refuses run-length files"));
    }
    // 1 bit: rewritten, showing what the source's palette shows.
    {
        Kind blackWhiteKind("mono1_black_white", 1, IndexedPattern(blackWhite, oneBitIndex),
                            WithPalette(blackWhite));
        add(blackWhiteKind.Decodes(PixelFormat1bppIndexed));
        Kind whiteBlackKind("mono1_white_black", 1, IndexedPattern(whiteBlack, oneBitIndex),
                            WithPalette(whiteBlack));
        add(whiteBlackKind.Decodes(PixelFormat1bppIndexed));
        Kind colouredKind("mono1_coloured", 1, IndexedPattern(twoColours, oneBitIndex),
                          WithPalette(twoColours));
        add(colouredKind.Decodes(PixelFormat1bppIndexed));
    }
    // A true-colour file with a display-hint palette longer than any indexed one.
    {
        Kind hinted("rgb24_palette300", 24, Colour24(), WithPalette(hint));
        add(hinted.Decodes(PixelFormat24bppRGB));
    }
    // 32-bit bit fields.
    {
        Kind plain("rgb32_bitfields_bgrx", 32, bgrx, Masks(0xFF0000, 0xFF00, 0xFF));
        add(plain.Decodes(PixelFormat32bppRGB));
        // Four masks after a 40-byte header: readers take three, so the alpha is not one.
        Kind fourMasks("rgb32_bitfields_bgra_info40", 32, bgra,
                       Masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000));
        add(fourMasks.Decodes(PixelFormat32bppRGB));
        // Other 32-bit layouts are refused by the engine before any decoder sees them, in
        // every build: Windows decodes whole-byte masks in any order, but Wine's decoder faults
        // on bottom-up x-b-g-r rows (a page fault in its codec) and refuses the other orders,
        // so the engine keeps one verdict and hands no decoder a file it may fault on.
        Kind reversedTopDown("rgb32_bitfields_xbgr_topdown", 32, xbgr,
                             Masks(0xFF, 0xFF00, 0xFF0000, 0, 40, true));
        add(reversedTopDown.Decodes(PixelFormat32bppRGB)
                .Refused(kLayoutRefused)
                .Why("the engine takes the standard masks only"));
        Kind reversed("rgb32_bitfields_xbgr", 32, xbgr, Masks(0xFF, 0xFF00, 0xFF0000));
        add(reversed.HostDecodes(PixelFormat32bppRGB)
                .Refused(kLayoutRefused)
                .FaultsUnderWine()
                .Why("Wine's codec faults on bottom-up x-b-g-r rows"));
        Kind shifted("rgb32_bitfields_rgbx", 32, Colour32(0xFF000000, 0xFF0000, 0xFF00, 0),
                     Masks(0xFF000000, 0xFF0000, 0xFF00));
        add(shifted.WineRefuses()
                .HostDecodes(PixelFormat32bppRGB)
                .Refused(kLayoutRefused)
                .Why("the engine takes the standard masks only"));
        Kind tenBits("rgb32_bitfields_10bit", 32, Colour32(0x3FF00000, 0x000FFC00, 0x000003FF, 0),
                     Masks(0x3FF00000, 0x000FFC00, 0x000003FF));
        add(tenBits.DecoderRefuses()
                .Refused(kLayoutRefused)
                .Why("the decoder refuses masks off byte boundaries"));
    }
    return kinds;
}

// The documented colour rule: contrast gives a gain about a pivot, brightness moves the pivot.
// Settings are halved in integers first, as the engine does.
double Clamp01(double v) {
    return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

int ColourLevel(int value, LONG brightness, LONG contrast) {
    const long ch = std::max(1L, (static_cast<long>(contrast) + 1000) / 2);
    const long bh = std::max(1L, (static_cast<long>(brightness) + 1000) / 2);
    const double pivot = std::min(0.95, (1000.0 - bh) / 1000.0);
    double scale = std::min(1.0, ch / 1000.0);
    double gain;
    if (scale <= 0.5) {
        gain = 2.0 * scale;
    } else {
        if (scale == 1.0)
            scale = 0.9999;
        gain = 0.5 / (1.0 - scale);
    }
    return static_cast<int>(std::lround(255.0 * Clamp01(0.5 + gain * (value / 255.0 - pivot))));
}

// The documented grey rule: a gain of 1 + contrast/1000 about the mean grey level, clamped and
// truncated, then scaled by (1000 + brightness)/1000 and truncated.
std::vector<int> GreyTable(const std::vector<uint32_t>& shown, LONG brightness, LONG contrast) {
    double sum = 0.0;
    for (uint32_t v : shown)
        sum += Blue(v);
    const double mean = sum / static_cast<double>(shown.size());
    const double gain = 1.0 + contrast / 1000.0;
    std::vector<int> table(256);
    for (int i = 0; i < 256; ++i) {
        const double stretched = (i - mean) * gain + mean;
        const int v = std::clamp(static_cast<int>(std::trunc(stretched)), 0, 255);
        const long long scaled = (1000LL + brightness) * v / 1000;
        table[i] = static_cast<int>(std::clamp<long long>(scaled, 0, 255));
    }
    return table;
}

}  // namespace

const std::vector<VariantKind>& VariantKinds() {
    static const std::vector<VariantKind> kinds = BuildKinds();
    return kinds;
}

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::kAdjusted:
            return "adjusted";
        case Verdict::kRewritten:
            return "rewritten";
        case Verdict::kRefused:
            return "refused";
    }
    return "?";
}

void PrintTo(const VariantKind& kind, std::ostream* out) {
    *out << kind.name << " (" << VerdictName(kind.verdict);
    if (kind.verdict == Verdict::kRefused)
        *out << " with " << test_printers::HResultText(kind.refusal);
    *out << ", " << kind.bytes.size() << " bytes)";
}

std::vector<uint32_t> ExpectedImage(const VariantKind& kind, LONG brightness, LONG contrast) {
    std::vector<uint32_t> expected;
    expected.reserve(kind.shown.size());
    switch (kind.route) {
        case Route::kOneBit:
            return kind.shown;
        case Route::kGrey: {
            const std::vector<int> table = GreyTable(kind.shown, brightness, contrast);
            for (uint32_t v : kind.shown) {
                const int g = table[Blue(v)];
                expected.push_back(Rgb(g, g, g));
            }
            return expected;
        }
        case Route::kColour:
            for (uint32_t v : kind.shown)
                expected.push_back(Rgb(ColourLevel(Red(v), brightness, contrast),
                                       ColourLevel(Green(v), brightness, contrast),
                                       ColourLevel(Blue(v), brightness, contrast)));
            return expected;
    }
    return expected;
}

int Tolerance(const VariantKind& kind) {
    // Two levels for the platform's rounding, plus one step of the least precise channel an
    // output of the kind may hold.
    if (kind.channelBits >= 8)
        return 2;
    return 2 + (255 + (1 << kind.channelBits) - 2) / ((1 << kind.channelBits) - 1);
}

}  // namespace variant_kinds
