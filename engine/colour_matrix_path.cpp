#include "engine/colour_matrix_path.h"

#include <cstdint>

#include "engine/gdiplus_holders.h"
#include "engine/locked_bitmap_writer.h"
#include "engine/page_refusal.h"
#include "engine/plain_colour_page.h"
#include "engine/watched_stream.h"
#include "platform/bitmap_format.h"
#include "platform/byte_view_stream.h"
#include "platform/com_ptr.h"
#include "platform/gdiplus_api.h"

namespace {

// (setting + 1000) / 2 in 32-bit arithmetic, wrapping rather than overflowing for settings
// far outside -1000..1000, raised to at least 1.
int32_t HalfScale(LONG setting) {
    const int32_t shifted =
        static_cast<int32_t>(static_cast<uint32_t>(setting) + static_cast<uint32_t>(1000));
    const int32_t half = shifted / 2;
    return half < 1 ? 1 : half;
}

Gdiplus::ColorMatrix ColourMatrixFor(const ColourMatrixTerms& terms) {
    Gdiplus::ColorMatrix matrix = {};
    matrix.m[0][0] = terms.gain;
    matrix.m[1][1] = terms.gain;
    matrix.m[2][2] = terms.gain;
    matrix.m[3][3] = 1.0f;
    matrix.m[4][4] = 1.0f;
    matrix.m[4][0] = terms.offset;
    matrix.m[4][1] = terms.offset;
    matrix.m[4][2] = terms.offset;
    return matrix;
}

// The decoder's page, drawn through the matrix (1-bit pages as decoded) and written. The
// bitmaps go at the end of this call, before the decoder's input and the session.
HRESULT DecodeDrawAndWrite(const PageJob& page, WatchedStream* decoderInput,
                           const ColourMatrixTerms& terms);

}  // namespace

ColourMatrixTerms ColourMatrixTermsFor(LONG brightness, LONG contrast) {
    const int32_t ch = HalfScale(contrast);
    const int32_t bh = HalfScale(brightness);

    // The pivot: a higher brightness lowers it, and so brightens the image.
    float pivot = static_cast<float>(1000 - bh) / 1000.0f;
    if (pivot > 0.95f)
        pivot = 0.95f;

    float scale = static_cast<float>(ch) / 1000.0f;
    if (scale > 1.0f)
        scale = 1.0f;

    float gain;
    if (scale <= 0.5f) {
        gain = scale + scale;
    } else {
        if (scale == 1.0f)
            scale = 0.9999f;  // keeps the gain finite
        gain = 0.5f / (1.0f - scale);
    }

    // Rounded to single precision before the subtraction: a fused multiply-add would round
    // once and give different bits on different compilers.
    volatile float pivotTimesGain = pivot * gain;
    float offset = 0.5f - pivotTimesGain;
    if (offset == 0.0f)
        offset = 0.00001f;
    return {gain, offset};
}

void BuildColourLevelTable(const ColourMatrixTerms& terms, BYTE table[256]) {
    for (int v = 0; v < 256; ++v) {
        float x = static_cast<float>(v) / 255.0f * terms.gain + terms.offset;
        if (!(x > 0.0f))
            x = 0.0f;  // NaN too
        if (x > 1.0f)
            x = 1.0f;
        table[v] = static_cast<BYTE>(x * 255.0f + 0.5f);
    }
}

HRESULT AdjustColourBitmap(const PageJob& page) {
    const Adjustment& adjustment = page.adjustment;
    const RECT region = page.region;

    // Which kinds reach this point, and how much of their data has arrived, is decided before
    // (CheckSourceKind, CheckSourceExtent).
    GdiplusSession session;
    HRESULT hr = session.Start();
    if (FAILED(hr))
        return hr;

    // A plain page in a buffer read in place is mapped from there through the level table,
    // into the destination writer's blocks: no decoded copy of the page, no drawn one and no
    // lock. Every other page is decoded and drawn whole.
    const bool regionHasPixels = region.right > region.left && region.bottom > region.top;
    const ColourMatrixTerms terms =
        ColourMatrixTermsFor(adjustment.brightness, adjustment.contrast);
    if (regionHasPixels && adjustment.route == ColourRoute::kAutomatic && page.kind &&
        page.kind->route == KindRoute::kPlainColour) {
        PlainColourPage plain;
        hr = FindPlainColourPage(page, &plain);
        if (FAILED(hr))
            return hr;
        if (hr == S_OK) {
            BYTE table[256];
            BuildColourLevelTable(terms, table);
            return MapPlainColourPage(plain, table, page);
        }
    }

    ComPtr<IStream> input;
    hr = CreateDecoderInput(page.view, input.put(), page.refusal);
    if (FAILED(hr))
        return hr;
    // The decoder's input is watched: a failing read is a failure with its own HRESULT,
    // whenever the decoder reads it and whatever Status the decoder then gives.
    ComPtr<WatchedStream> watched = WatchedStream::Create(input.get());
    if (!watched)
        return E_OUTOFMEMORY;
    hr = DecodeDrawAndWrite(page, watched.get(), terms);
    if (FAILED(hr) && FAILED(watched->FirstFailure()))
        return watched->FirstFailure();
    return hr;
}

namespace {

HRESULT DecodeDrawAndWrite(const PageJob& page, WatchedStream* decoderInput,
                           const ColourMatrixTerms& terms) {
    const RECT region = page.region;
    const BITMAPINFOHEADER& header = page.header;
    using namespace Gdiplus::DllExports;

    // Declared so that they go in this order at the end: the source bitmap, then the
    // destination bitmap.
    BitmapHolder drawn;
    BitmapHolder decoded;

    HRESULT hr = decoded.Create(decoderInput, TRUE);
    if (!decoded)
        return hr;  // no wrapper memory: the engine's own allocation
    const Gdiplus::PixelFormat format = decoded->GetPixelFormat();
    const double resolution = decoded->GetHorizontalResolution();
    // Whatever Status the decoder gives a file it will not read (Windows says OutOfMemory),
    // it is a verdict on the file, not memory the engine lacks; unless its input failed, which
    // the caller answers with the stream's HRESULT.
    if (FAILED(hr))
        return FAILED(decoderInput->FirstFailure())
                   ? decoderInput->FirstFailure()
                   : Refuse(page.refusal, refusal_check::kDecoderRefuses, DecoderRefusal());
    UINT sourceWidth = 0;
    UINT sourceHeight = 0;
    hr = CheckDecodedSize(decoded.get(), header, &sourceWidth, &sourceHeight, page.refusal);
    if (FAILED(hr))
        return hr;

    // 1-bit images are rewritten as decoded, without the colour matrix; the writer crops them
    // to the region bit for bit.
    if (page.kind ? page.kind->route == KindRoute::kRewritten : header.biBitCount == 1) {
        return WriteLockedBitmap(decoded.get(), OutputPage{page, format, resolution});
    }

    const INT width = static_cast<INT>(static_cast<int64_t>(region.right) - region.left);
    const INT height = static_cast<INT>(static_cast<int64_t>(region.bottom) - region.top);
    hr = drawn.Create(width, height, format);
    if (FAILED(hr))
        return hr;

    // The whole decoded page, shifted so that the region's top-left pixel lands at (0, 0).
    const Gdiplus::ColorMatrix matrix = ColourMatrixFor(terms);
    const MatrixDraw draw = {decoded.get(),
                             drawn.get(),
                             0,
                             0,
                             static_cast<INT>(sourceWidth),
                             static_cast<INT>(sourceHeight),
                             -static_cast<int64_t>(region.left),
                             -static_cast<int64_t>(region.top)};
    hr = DrawThroughColourMatrix(draw, matrix);
    if (FAILED(hr))
        return hr;

    return WriteLockedBitmap(drawn.get(), OutputPage{page, format, resolution});
}

}  // namespace

HRESULT CreateDecoderInput(const SourceView& view, IStream** input, RefusalNote* refusal) {
    using bitmap_format::kFileHeaderBytes;
    if (view.form == SourceForm::kBitmapFile)
        return CreateByteViewStream(view.bytes, view.size, input);
    // The decoder reads bitmap files: a DIB goes to it behind a file header of the engine's own,
    // whose sizes are 32 bits (ReadSourceView has bounded the pixels' offset).
    if (view.size + kFileHeaderBytes > UINT32_MAX)
        return Refuse(refusal, refusal_check::kFileTooLarge,
                      HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    BYTE header[kFileHeaderBytes];
    bitmap_format::StoreFileHeader(
        bitmap_format::FileHeaderFor(static_cast<DWORD>(view.size + kFileHeaderBytes),
                                     static_cast<DWORD>(view.pixelsAt + kFileHeaderBytes)),
        header);
    return CreateByteViewStream(view.bytes, view.size, input, header, sizeof(header));
}

HRESULT CheckDecodedSize(Gdiplus::Bitmap* decoded, const BITMAPINFOHEADER& header, UINT* width,
                         UINT* height, RefusalNote* refusal) {
    using namespace Gdiplus::DllExports;
    HRESULT hr = GdiplusStatusToHresult(GdipGetImageWidth(NativeImage(decoded), width));
    if (FAILED(hr))
        return hr;
    hr = GdiplusStatusToHresult(GdipGetImageHeight(NativeImage(decoded), height));
    if (FAILED(hr))
        return hr;
    if (static_cast<int64_t>(*width) != header.biWidth ||
        *height != bitmap_format::RowCount(header.biHeight))
        return RefuseInvalidData(refusal, refusal_check::kDecodedSize);
    return S_OK;
}

using namespace Gdiplus::DllExports;

HRESULT DrawThroughColourMatrix(const MatrixDraw& draw, const Gdiplus::ColorMatrix& matrix) {
    GraphicsHolder graphics;
    ImageAttributesHolder attributes;
    HRESULT hr = GdiplusStatusToHresult(
        GdipGetImageGraphicsContext(NativeImage(draw.target), graphics.put()));
    // Its status is not examined here: the colour matrix step reports a missing object.
    GdipCreateImageAttributes(attributes.put());
    if (FAILED(hr))
        return hr;
    hr = GdiplusStatusToHresult(GdipTranslateWorldTransform(
        graphics.get(), static_cast<Gdiplus::REAL>(draw.dx), static_cast<Gdiplus::REAL>(draw.dy),
        Gdiplus::MatrixOrderPrepend));
    if (FAILED(hr))
        return hr;
    hr = GdiplusStatusToHresult(
        GdipSetImageAttributesColorMatrix(attributes.get(), Gdiplus::ColorAdjustTypeDefault, TRUE,
                                          &matrix, nullptr, Gdiplus::ColorMatrixFlagsDefault));
    if (FAILED(hr))
        return hr;
    return GdiplusStatusToHresult(GdipDrawImageRectRectI(
        graphics.get(), NativeImage(draw.source), draw.x, draw.y, draw.width, draw.height, draw.x,
        draw.y, draw.width, draw.height, Gdiplus::UnitPixel, attributes.get(), nullptr, nullptr));
}
