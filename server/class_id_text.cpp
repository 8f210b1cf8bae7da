/*
 * Turns a module path into a package variant, and that into the tail of a configuration file's
 * path. A component kind gives the key to read there, and the text found becomes a GUID. The
 * functions share constant tables but no changing state.
 */
#include "server/class_id_text.h"

#include <cstdint>
#include <cwchar>

namespace {

constexpr size_t kMarkerLength = 11;
const WCHAR kUsbMarker[] = L"TamoScn_USB";
const WCHAR kNetworkMarker[] = L"TamoScn_NET";

const WCHAR kUsbSuffix[] = L"\\Tamo\\TamoScn_USB\\TAMOSCN_ConfigMain.ini";
const WCHAR kNetworkSuffix[] = L"\\Tamo\\TamoScn_NET\\TAMOSCN_ConfigMain.ini";
// The array size counts the terminating null, hence the + 1. ReadConfiguredClassId checks for room
// with this length before it appends.
static_assert(sizeof kUsbSuffix / sizeof kUsbSuffix[0] == kConfigFileSuffixLength + 1, "");
static_assert(sizeof kNetworkSuffix / sizeof kNetworkSuffix[0] == kConfigFileSuffixLength + 1, "");

// Reads text[first, first + width) as one group: only the group's own characters, cut at
// the end of the text, go into a terminated copy, so that wcstol cannot read on into the
// next group.
unsigned long ReadGroup(const WCHAR* text, size_t textLength, size_t first, size_t width) {
    // Room for four characters and a null, so `width` must not exceed 4; a group past the end of
    // the text stays empty and reads as 0.
    WCHAR group[5] = {};
    for (size_t i = 0; i < width && first + i < textLength; ++i)
        group[i] = text[first + i];
    return static_cast<unsigned long>(std::wcstol(group, nullptr, 16));
}

}  // namespace

PackageVariant ChooseVariant(const WCHAR* path, size_t length) {
    if (!path)
        return PackageVariant::Network;
    // Adding to `start` avoids `length - kMarkerLength`, which would wrap for a path under 11
    // characters.
    for (size_t start = 0; start + kMarkerLength <= length; ++start) {
        if (std::wcsncmp(path + start, kUsbMarker, kMarkerLength) == 0)
            return PackageVariant::Usb;
        if (std::wcsncmp(path + start, kNetworkMarker, kMarkerLength) == 0)
            return PackageVariant::Network;
    }
    return PackageVariant::Network;
}

const WCHAR* ConfigFileSuffix(PackageVariant variant) {
    return variant == PackageVariant::Usb ? kUsbSuffix : kNetworkSuffix;
}

const WCHAR* ClassIdKeyForKind(LONG kind) {
    switch (kind) {
        case 1:
        case 2:
            return L"CLSIDUSD";
        case 3:
            return L"CLSIDImageFilter";
        case 4:
            return L"CLSIDErrorHandler";
        default:
            return nullptr;
    }
}

GUID ParseClassIdText(const WCHAR* text) {
    const size_t length = std::wcslen(text);
    GUID id{};
    // wcstol accepts a sign: "-001" gives -1, of which the mask keeps 0xFFFF.
    const unsigned long upper = ReadGroup(text, length, 0, 4) & 0xFFFFu;
    const unsigned long lower = ReadGroup(text, length, 4, 4) & 0xFFFFu;
    id.Data1 = static_cast<uint32_t>((upper << 16) | lower);
    id.Data2 = static_cast<uint16_t>(ReadGroup(text, length, 9, 4) & 0xFFFFu);
    id.Data3 = static_cast<uint16_t>(ReadGroup(text, length, 14, 4) & 0xFFFFu);
    static const size_t kByteStarts[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (size_t i = 0; i < 8; ++i)
        id.Data4[i] = static_cast<uint8_t>(ReadGroup(text, length, kByteStarts[i], 2) & 0xFFu);
    return id;
}
