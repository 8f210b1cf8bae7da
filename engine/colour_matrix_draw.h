// Drawing through a colour matrix, shared by the colour-matrix path's two routes: the decoded
// page drawn whole, and the buffered page drawn band by band. Internal to those routes.
#pragma once

#include <cstdint>

#include "engine/gdiplus_holders.h"
#include "platform/gdiplus_api.h"

// What one draw copies: the rectangle (x, y, width, height) of `source`, unscaled, into
// `target` at the same rectangle moved by (dx, dy).
struct MatrixDraw {
    Gdiplus::Bitmap* source;
    Gdiplus::Bitmap* target;
    INT x, y, width, height;
    int64_t dx, dy;
};

// Makes image attributes that hold `matrix` for every kind of colour: the creation's mapped
// Status, then the matrix step's.
HRESULT MakeColourMatrixAttributes(const Gdiplus::ColorMatrix& matrix,
                                   ImageAttributesHolder* attributes);

// Draws `draw` through `attributes` (made by MakeColourMatrixAttributes, and kept by the
// caller), or, with `attributes` null, through attributes made here for `matrix` alone: made
// right after the graphics context whatever its outcome (a missing object is then reported by
// the matrix step), given the matrix after the translation, and disposed of before the
// context. The first failing step's mapped Status.
HRESULT DrawThroughColourMatrix(const MatrixDraw& draw, Gdiplus::GpImageAttributes* attributes,
                                const Gdiplus::ColorMatrix* matrix);
