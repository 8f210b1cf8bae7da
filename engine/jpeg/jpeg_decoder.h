// Decoding a checked JPEG file into its component planes: baseline and extended sequential
// scans straight into the planes, progressive ones (spectral selection, successive
// approximation, EOB runs) into a coefficient buffer first, transformed once every scan is
// in. Restart markers must come in order, each where its interval ends.
#pragma once

#include <cstddef>

#include "engine/jpeg/jpeg_frame.h"
#include "engine/jpeg/jpeg_planes.h"

namespace jpeg {

// `frame` is what CheckJpegFile made of `file`. S_OK with `planes` filled; E_OUTOFMEMORY
// when a buffer is refused; S_FALSE with `*refusal` set for entropy-coded data that is
// corrupt or cut short (the check cannot see into it).
HRESULT DecodeJpeg(const BYTE* file, size_t size, const Frame& frame, Planes* planes,
                   Refusal* refusal);

}  // namespace jpeg
