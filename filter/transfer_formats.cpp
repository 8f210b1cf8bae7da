/*
 * Searches a fixed table for the format; GetNextStream hands the application's own stream to the
 * driver on a match.
 */
#include "filter/transfer_formats.h"

bool IsNonBitmapFormat(const GUID& format) {
    static const GUID* const kNonBitmap[] = {
        &WiaImgFmt_JPEG,     &WiaImgFmt_TIFF,   &WiaImgFmt_PNG,     &WiaImgFmt_GIF,
        &WiaImgFmt_EXIF,     &WiaImgFmt_JPEG2K, &WiaImgFmt_JPEG2KX, &WiaImgFmt_EMF,
        &WiaImgFmt_WMF,      &WiaImgFmt_ICO,    &WiaImgFmt_PICT,    &WiaImgFmt_PHOTOCD,
        &WiaImgFmt_FLASHPIX, &WiaImgFmt_CIFF,   &WiaImgFmt_RAWRGB,
    };
    // A format added to the table is no longer buffered or adjusted.
    for (const GUID* known : kNonBitmap) {
        if (IsEqualGUID(*known, format))
            return true;
    }
    return false;
}
