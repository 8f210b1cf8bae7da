/*
 * Copies a rectangle between two GDI+ bitmaps through a colour matrix, in a chain of calls that
 * stops at the first failure it examines.
 */
#include "engine/colour_matrix_draw.h"

#include "engine/gdiplus_status.h"

using namespace Gdiplus::DllExports;

HRESULT DrawThroughColourMatrix(const MatrixDraw& draw, const Gdiplus::ColorMatrix& matrix) {
    // Destroyed in reverse order of declaration, so the attributes go before the context.
    GraphicsHolder graphics;
    ImageAttributesHolder attributes;
    HRESULT hr = GdiplusStatusToHresult(
        GdipGetImageGraphicsContext(NativeImage(draw.target), graphics.put()));
    // Its status is not examined here: the colour matrix step reports a missing object.
    GdipCreateImageAttributes(attributes.put());
    if (FAILED(hr))
        return hr;
    // Moves the destination only: with dx = -10 and dy = -20, source pixel (10, 20) lands at (0,
    // 0).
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
    // Both rectangles have the same numbers, so nothing is scaled; what the translation puts
    // outside the target is clipped.
    return GdiplusStatusToHresult(GdipDrawImageRectRectI(
        graphics.get(), NativeImage(draw.source), draw.x, draw.y, draw.width, draw.height, draw.x,
        draw.y, draw.width, draw.height, Gdiplus::UnitPixel, attributes.get(), nullptr, nullptr));
}
