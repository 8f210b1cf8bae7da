/*
 * Turns a 3-channel Raster into a PNG file held in memory; a build without TAMOSCN_CHART_HAVE_PNG
 * refuses with a message instead. EncodePng checks the image, creates libpng's two structs and
 * passes them to WriteRows, while libpng pushes its output through AppendToSink into a local
 * vector. A libpng error jumps back into WriteRows, so the structs and the vector belong to
 * EncodePng, which releases them on success and on failure. The caller's vector is replaced only
 * once encoding has succeeded.
 */
#include "tools/tamoscn-chart/png_encoder.h"

#if defined(TAMOSCN_CHART_HAVE_PNG)
#include <png.h>

#include <csetjmp>
#include <new>
#endif

namespace chart {

#if defined(TAMOSCN_CHART_HAVE_PNG)
namespace {

struct PngSink {
    std::vector<uint8_t>* bytes;
    // Set before the jump and read after it, so that EncodePng can tell a failed allocation from
    // other encoder errors.
    bool outOfMemory;
};

void AppendToSink(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        sink->outOfMemory = true;
    }
    // No C++ exception may cross libpng's C frames: the failure leaves through libpng's own
    // error path, outside the handler.
    if (sink->outOfMemory)
        png_error(png, "out of memory");
}

// Nothing to flush in memory, but passing null would make libpng install its own stdio flush,
// which takes the io pointer for a FILE.
void FlushSink(png_structp) {}

// The part that libpng may leave by longjmp: it owns no C++ object with a destructor.
bool WriteRows(png_structp png, png_infop info, const Raster& image, PngSink* sink) {
    // Returns 0 at first and non-zero when libpng reports an error, so it must come before the
    // calls below.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, sink, AppendToSink, FlushSink);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(image.Row(y)));
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool PngAvailable() {
    return true;
}

bool EncodePng(const Raster& image, std::vector<uint8_t>* file, std::string* error) {
    if (image.channels != 3 || !SizeIsAcceptable(image.width, image.height)) {
        if (error)
            *error = "PNG output takes a colour image within the size limits";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // The write struct may exist without the info struct; it still has to be freed.
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        if (error)
            *error = "cannot start the PNG encoder";
        return false;
    }
    std::vector<uint8_t> bytes;
    PngSink sink{&bytes, false};
    const bool ok = WriteRows(png, info, image, &sink);
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        if (error)
            *error = sink.outOfMemory ? "out of memory" : "the PNG encoder failed";
        return false;
    }
    *file = std::move(bytes);
    return true;
}

#else

bool PngAvailable() {
    return false;
}

bool EncodePng(const Raster&, std::vector<uint8_t>*, std::string* error) {
    if (error)
        *error = "this build has no PNG support (the host build with libpng writes PNG)";
    return false;
}

#endif

}  // namespace chart
