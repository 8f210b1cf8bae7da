/*
 * Copies a rectangle of one GDI+ bitmap into another at its own size, its colours passed through a
 * matrix held in an image attributes object. A caller drawing many bands makes that object once
 * and passes it to every draw; a single draw passes null and a matrix instead, and the object then
 * lasts only for that call.
 */
#include "engine/colour_matrix_draw.h"

#include "engine/gdiplus_status.h"

using namespace Gdiplus::DllExports;

namespace {

HRESULT SetColourMatrix(Gdiplus::GpImageAttributes* attributes,
                        const Gdiplus::ColorMatrix& matrix) {
    return GdiplusStatusToHresult(
        GdipSetImageAttributesColorMatrix(attributes, Gdiplus::ColorAdjustTypeDefault, TRUE,
                                          &matrix, nullptr, Gdiplus::ColorMatrixFlagsDefault));
}

}  // namespace

HRESULT MakeColourMatrixAttributes(const Gdiplus::ColorMatrix& matrix,
                                   ImageAttributesHolder* attributes) {
    const HRESULT hr = GdiplusStatusToHresult(GdipCreateImageAttributes(attributes->put()));
    if (FAILED(hr))
        return hr;
    return SetColourMatrix(attributes->get(), matrix);
}

HRESULT DrawThroughColourMatrix(const MatrixDraw& draw, Gdiplus::GpImageAttributes* attributes,
                                const Gdiplus::ColorMatrix* matrix) {
    const bool makeAttributes = attributes == nullptr;
    GraphicsHolder graphics;
    // Declared after the context's holder: locals are destroyed in reverse order, so the
    // attributes go first.
    ImageAttributesHolder made;
    HRESULT hr = GdiplusStatusToHresult(
        GdipGetImageGraphicsContext(NativeImage(draw.target), graphics.put()));
    if (makeAttributes) {
        // Its status is not examined here: the colour matrix step reports a missing object.
        GdipCreateImageAttributes(made.put());
        attributes = made.get();
    }
    if (FAILED(hr))
        return hr;
    // With a region top of 100 and a band starting at its row 32, dy is -132, so page row 132
    // lands on target row 0.
    hr = GdiplusStatusToHresult(GdipTranslateWorldTransform(
        graphics.get(), static_cast<Gdiplus::REAL>(draw.dx), static_cast<Gdiplus::REAL>(draw.dy),
        Gdiplus::MatrixOrderPrepend));
    if (FAILED(hr))
        return hr;
    if (makeAttributes) {
        // Here `matrix` is dereferenced, so it may be null only when the caller supplies
        // attributes.
        hr = SetColourMatrix(attributes, *matrix);
        if (FAILED(hr))
            return hr;
    }
    return GdiplusStatusToHresult(GdipDrawImageRectRectI(
        graphics.get(), NativeImage(draw.source), draw.x, draw.y, draw.width, draw.height, draw.x,
        draw.y, draw.width, draw.height, Gdiplus::UnitPixel, attributes, nullptr, nullptr));
}
