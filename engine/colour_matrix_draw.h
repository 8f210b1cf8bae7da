// Drawing through a colour matrix: the colour-matrix path's decoded page drawn whole.
// Internal to that path.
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

// Draws `draw` through image attributes that hold `matrix` for every kind of colour: made right
// after the graphics context whatever its outcome (a missing object is then reported by the
// matrix step), given the matrix after the translation, and disposed of before the context.
// The first failing step's mapped Status.
HRESULT DrawThroughColourMatrix(const MatrixDraw& draw, const Gdiplus::ColorMatrix& matrix);
