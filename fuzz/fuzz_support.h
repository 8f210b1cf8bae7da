// Helpers shared by the fuzz targets: streams holding the fuzzer's bytes and the invariants
// every target checks after a call.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com_api.h"
#include "platform/com_ptr.h"

// A memory stream holding `bytes`, positioned at 0 (empty holder if memory runs out).
ComPtr<IStream> FuzzStreamWith(const std::vector<uint8_t>& bytes);
ULONG64 FuzzStreamSize(IStream* stream);
std::vector<uint8_t> FuzzStreamBytes(IStream* stream);

// A success must leave a whole bitmap file whose size is the one reported: the stream's size,
// bfSize and the reported size agree, and the pixels start inside the file.
void FuzzCheckWrittenBitmap(IStream* destination, ULONG64 reportedSize);

// Every GDI+ startup, image, graphics, attributes, lock and allocation was given back.
void FuzzCheckNothingLive();
