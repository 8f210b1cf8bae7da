// Helpers shared by the fuzz targets: the entry every target goes through, the bound on what
// one image may cost, streams holding the fuzzer's bytes and the invariants every target
// checks after a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"

#include "platform/com_api.h"
#include "platform/com_ptr.h"

// Every target's LLVMFuzzerTestOneInput: runs `body` on the input, then checks that it left
// nothing behind: no GDI+ object, no byte of host memory, and, when given, `moduleCount`
// (g_moduleRefCount of the filter's module) back where it was. Returns 0, as libFuzzer asks.
int FuzzRunChecked(const uint8_t* data, size_t size, void (*body)(FuzzInput&),
                   const volatile LONG* moduleCount = nullptr);

// Whether the image targets try `file`, a bitmap file or a JPEG file. A file of a few dozen bytes
// may declare a 2 GiB image: the grey path then allocates the output, zero-fills and walks millions
// of rows whose bytes the file never held (they count as 0), so that one such input costs as much
// as ten thousand small ones and the fuzzer spends its time there. Files whose header declares more
// than kFuzzPixelBytes of pixels (rows x stride at the declared depth, at least 8 bits, or
// biSizeImage) are therefore skipped. Large declared sizes stay covered by the malformed-bitmap
// table, the engine's unit tests and the fault sweeps, and by the *_large targets, built with
// TAMOSCN_FUZZ_LARGE_IMAGES, which try every file. A JPEG file (engine/jpeg/) is skipped when its
// checked frame declares more than kFuzzJpegPixels: its check already bounds a page by its coded
// bytes, but a few kilobytes can still declare millions of pixels.
constexpr uint64_t kFuzzPixelBytes = uint64_t{1} << 20;
constexpr uint64_t kFuzzJpegPixels = uint64_t{1} << 20;
bool FuzzImageWithinBound(const std::vector<uint8_t>& file);

// A memory stream holding `bytes`, positioned at 0 (empty holder if memory runs out).
ComPtr<IStream> FuzzStreamWith(const std::vector<uint8_t>& bytes);
ULONG64 FuzzStreamSize(IStream* stream);
std::vector<uint8_t> FuzzStreamBytes(IStream* stream);

// A success must leave a whole bitmap file whose size is the one reported: the stream's size,
// bfSize and the reported size agree, and the pixels start inside the file.
void FuzzCheckWrittenBitmap(IStream* destination, ULONG64 reportedSize);
// The same for a DIB: the reported size is the stream's, and it begins with a 40-byte header.
void FuzzCheckWrittenDib(IStream* destination, ULONG64 reportedSize);

// Every GDI+ startup, image, graphics, attributes, lock and allocation was given back.
void FuzzCheckNothingLive();
