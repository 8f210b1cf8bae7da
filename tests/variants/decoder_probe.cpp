// tamoscn-decoder-probe: asks the platform's bitmap decoder what it makes of each kind of the
// variant table and prints one line per kind: the decoding's Status, the pixel format it
// gives, the palette it holds, the locked stride, and whether a bitmap of that format gets a
// graphics context. Run under Wine it shows the real platform's answers; on the host, the
// stand-in's (Windows' recorded answers). The README's Wine column was written from its output.
//
// Usage: tamoscn-decoder-probe [NAME...]   (no names: every kind; in the Windows build the
// kinds Wine's decoder faults on only when named)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com_api.h"
#include "platform/gdiplus_api.h"
#include "tests/variants/variant_kinds.h"

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

const char* FormatName(PixelFormat format) {
    switch (format) {
        case PixelFormat1bppIndexed:
            return "1bppIndexed";
        case PixelFormat4bppIndexed:
            return "4bppIndexed";
        case PixelFormat8bppIndexed:
            return "8bppIndexed";
        case PixelFormat16bppRGB555:
            return "16bppRGB555";
        case PixelFormat16bppRGB565:
            return "16bppRGB565";
        case PixelFormat24bppRGB:
            return "24bppRGB";
        case PixelFormat32bppRGB:
            return "32bppRGB";
        case PixelFormat32bppARGB:
            return "32bppARGB";
        default:
            return "other";
    }
}

IStream* StreamOf(const std::vector<uint8_t>& bytes) {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
        return nullptr;
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

void Probe(const variant_kinds::VariantKind& kind) {
    std::printf("%-22s", kind.name.c_str());
    IStream* stream = StreamOf(kind.bytes);
    if (!stream) {
        std::printf(" no stream\n");
        return;
    }
    GpBitmap* bitmap = nullptr;
    const Status decoded = GdipCreateBitmapFromStream(stream, &bitmap);
    if (decoded != Ok) {
        std::printf(" refused, Status %d\n", static_cast<int>(decoded));
        stream->Release();
        return;
    }
    PixelFormat format = 0;
    GdipGetImagePixelFormat(bitmap, &format);
    std::printf(" %-12s", FormatName(format));

    INT paletteBytes = 0;
    const Status sized = GdipGetImagePaletteSize(bitmap, &paletteBytes);
    std::vector<BYTE> block(paletteBytes > 0 ? static_cast<size_t>(paletteBytes)
                                             : sizeof(ColorPalette));
    auto* palette = reinterpret_cast<ColorPalette*>(block.data());
    if (sized == Ok && paletteBytes > 0 &&
        GdipGetImagePalette(bitmap, palette, paletteBytes) == Ok) {
        std::printf(" palette %u (%d bytes, flags %u):", palette->Count, paletteBytes,
                    palette->Flags);
        for (UINT i = 0; i < palette->Count && i < 4; ++i)
            std::printf(" %08X", static_cast<unsigned>(palette->Entries[i]));
        if (palette->Count > 4)
            std::printf(" ...");
        std::printf(" (a block 1 byte short: Status %d)",
                    static_cast<int>(GdipGetImagePalette(bitmap, palette, paletteBytes - 1)));
    } else {
        std::printf(" palette (Status %d, %d bytes)", static_cast<int>(sized), paletteBytes);
    }

    UINT width = 0, height = 0;
    GdipGetImageWidth(bitmap, &width);
    GdipGetImageHeight(bitmap, &height);
    BitmapData data{};
    Rect whole(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    const Status locked = GdipBitmapLockBits(bitmap, &whole, ImageLockModeRead, format, &data);
    if (locked == Ok) {
        std::printf(" stride %d", data.Stride);
        GdipBitmapUnlockBits(bitmap, &data);
    } else {
        std::printf(" lock Status %d", static_cast<int>(locked));
    }

    GpBitmap* drawn = nullptr;
    if (GdipCreateBitmapFromScan0(static_cast<INT>(width), static_cast<INT>(height), 0, format,
                                  nullptr, &drawn) == Ok) {
        GpGraphics* graphics = nullptr;
        const Status context = GdipGetImageGraphicsContext(drawn, &graphics);
        std::printf(" context Status %d", static_cast<int>(context));
        INT newBytes = 0;
        if (GdipGetImagePaletteSize(drawn, &newBytes) == Ok && newBytes >= 12) {
            std::vector<BYTE> fresh(static_cast<size_t>(newBytes));
            auto* p = reinterpret_cast<ColorPalette*>(fresh.data());
            if (GdipGetImagePalette(drawn, p, newBytes) == Ok)
                std::printf(" new bitmap's palette %u (flags %u)", p->Count, p->Flags);
        }
        if (graphics)
            GdipDeleteGraphics(graphics);
        GdipDisposeImage(drawn);
    }
    std::printf("\n");
    GdipDisposeImage(bitmap);
    stream->Release();
}

}  // namespace

int main(int argc, char** argv) {
    GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.DebugEventCallback = nullptr;
    input.SuppressBackgroundThread = FALSE;
    input.SuppressExternalCodecs = FALSE;
    ULONG_PTR token = 0;
    if (GdiplusStartup(&token, &input, nullptr) != Ok) {
        std::fprintf(stderr, "tamoscn-decoder-probe: GDI+ did not start\n");
        return 1;
    }
    for (const variant_kinds::VariantKind& kind : variant_kinds::VariantKinds()) {
        bool named = false;
        for (int i = 1; i < argc; ++i)
            named = named || kind.name == argv[i];
        if (argc >= 2 && !named)
            continue;
#ifdef _WIN32
        // Wine's decoder takes the process down on these; only a kind named is tried.
        if (kind.faultsUnderWine && !named) {
            std::printf("%-22s not tried: %s (name it to try)\n", kind.name.c_str(),
                        kind.why.c_str());
            continue;
        }
#endif
        Probe(kind);
    }
    GdiplusShutdown(token);
    return 0;
}
