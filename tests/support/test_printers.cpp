#include "tests/support/test_printers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/wia_api.h"
#include "tools/common/tool_text.h"

namespace test_printers {
namespace {

struct NamedHResult {
    HRESULT value;
    const char* name;
};

// The codes the filter, its platform and its tests use. Where two names share a value, the
// first one wins (E_ACCESSDENIED is also HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)).
const NamedHResult kHResults[] = {
    {S_OK, "S_OK"},
    {S_FALSE, "S_FALSE"},
    {WIA_STATUS_SKIP_ITEM, "WIA_STATUS_SKIP_ITEM"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_POINTER, "E_POINTER"},
    {E_ABORT, "E_ABORT"},
    {E_FAIL, "E_FAIL"},
    {E_PENDING, "E_PENDING"},
    {E_UNEXPECTED, "E_UNEXPECTED"},
    {E_ACCESSDENIED, "E_ACCESSDENIED"},
    {E_HANDLE, "E_HANDLE"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
    {STG_E_INVALIDFUNCTION, "STG_E_INVALIDFUNCTION"},
    {STG_E_INSUFFICIENTMEMORY, "STG_E_INSUFFICIENTMEMORY"},
    {STG_E_INVALIDPOINTER, "STG_E_INVALIDPOINTER"},
    {STG_E_INVALIDPARAMETER, "STG_E_INVALIDPARAMETER"},
    {STG_E_MEDIUMFULL, "STG_E_MEDIUMFULL"},
    {STG_E_INVALIDFLAG, "STG_E_INVALIDFLAG"},
    {static_cast<HRESULT>(0x8003001DL), "STG_E_WRITEFAULT"},
    {static_cast<HRESULT>(0x8003001EL), "STG_E_READFAULT"},
    {static_cast<HRESULT>(0x80030005L), "STG_E_ACCESSDENIED"},
    {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
    {static_cast<HRESULT>(0x800700AAL), "HRESULT_FROM_WIN32(ERROR_BUSY)"},
};

struct NamedWin32Error {
    uint32_t code;
    const char* name;
};

// Win32 errors that reach the filter as HRESULT_FROM_WIN32(...), with their published values.
const NamedWin32Error kWin32Errors[] = {
    {2, "ERROR_FILE_NOT_FOUND"},          {3, "ERROR_PATH_NOT_FOUND"},
    {8, "ERROR_NOT_ENOUGH_MEMORY"},       {13, "ERROR_INVALID_DATA"},
    {122, "ERROR_INSUFFICIENT_BUFFER"},   {126, "ERROR_MOD_NOT_FOUND"},
    {223, "ERROR_FILE_TOO_LARGE"},        {1630, "ERROR_UNSUPPORTED_TYPE"},
    {2000, "ERROR_INVALID_PIXEL_FORMAT"},
};

const char* const kStatusNames[] = {
    "Ok",
    "GenericError",
    "InvalidParameter",
    "OutOfMemory",
    "ObjectBusy",
    "InsufficientBuffer",
    "NotImplemented",
    "Win32Error",
    "WrongState",
    "Aborted",
    "FileNotFound",
    "ValueOverflow",
    "AccessDenied",
    "UnknownImageFormat",
    "FontFamilyNotFound",
    "FontStyleNotFound",
    "NotTrueTypeFont",
    "UnsupportedGdiplusVersion",
    "GdiplusNotInitialized",
    "PropertyNotFound",
    "PropertyNotSupported",
    "ProfileNotFound",
};

bool IsNameCharacter(unsigned c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// One value of an expression, as EXPECT_EQ shows it: the value is left out where the
// expression already is its name ("S_OK").
void Describe(::testing::AssertionResult& result, const char* text, HRESULT value) {
    result << "\n  " << text;
    if (HResultName(value) != text)
        result << "\n    Which is: " << HResultText(value);
}

}  // namespace

std::string HResultName(HRESULT hr) {
    for (const NamedHResult& known : kHResults) {
        if (known.value == hr)
            return known.name;
    }
    const uint32_t bits = static_cast<uint32_t>(hr);
    if ((bits & 0xFFFF0000u) == 0x80070000u) {
        const uint32_t code = bits & 0xFFFFu;
        for (const NamedWin32Error& known : kWin32Errors) {
            if (known.code == code)
                return std::string("HRESULT_FROM_WIN32(") + known.name + ")";
        }
        return "HRESULT_FROM_WIN32(" + std::to_string(code) + ")";
    }
    return std::string();
}

std::string HResultText(HRESULT hr) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(static_cast<uint32_t>(hr)));
    const std::string name = HResultName(hr);
    return name.empty() ? std::string(hex) : std::string(hex) + " " + name;
}

std::string StatusText(Gdiplus::Status status) {
    const int value = static_cast<int>(status);
    const int count = static_cast<int>(sizeof kStatusNames / sizeof kStatusNames[0]);
    if (value >= 0 && value < count)
        return std::string(kStatusNames[value]) + " (" + std::to_string(value) + ")";
    return "Status " + std::to_string(value);
}

std::string TestName(const std::string& text, size_t index) {
    std::string name;
    bool gap = false;
    for (const char c : text) {
        if (IsNameCharacter(static_cast<unsigned char>(c))) {
            if (gap && !name.empty())
                name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? "case" + std::to_string(index) : name;
}

std::string TestName(const wchar_t* text, size_t index) {
    std::string narrow;
    for (const wchar_t* c = text; c && *c; ++c)
        narrow += IsNameCharacter(static_cast<unsigned>(*c)) ? static_cast<char>(*c) : ' ';
    return TestName(narrow, index);
}

std::string GuidName(const GUID& guid) {
    const struct {
        const GUID* id;
        const char* name;
    } kKnown[] = {
        {&IID_IUnknown, "IID_IUnknown"},
        {&IID_ISequentialStream, "IID_ISequentialStream"},
        {&IID_IStream, "IID_IStream"},
        {&IID_IClassFactory, "IID_IClassFactory"},
        {&IID_IWiaItem2, "IID_IWiaItem2"},
        {&IID_IWiaTransferCallback, "IID_IWiaTransferCallback"},
        {&IID_IWiaImageFilter, "IID_IWiaImageFilter"},
        {&IID_IWiaPropertyStorage, "IID_IWiaPropertyStorage"},
        {&WIA_CATEGORY_ROOT, "WIA_CATEGORY_ROOT"},
        {&WIA_CATEGORY_FINISHED_FILE, "WIA_CATEGORY_FINISHED_FILE"},
        {&WIA_CATEGORY_FOLDER, "WIA_CATEGORY_FOLDER"},
        {&WiaImgFmt_RAW, "WiaImgFmt_RAW"},
        {&WiaImgFmt_BMP, "WiaImgFmt_BMP"},
        {&WiaImgFmt_MEMORYBMP, "WiaImgFmt_MEMORYBMP"},
        {&WiaImgFmt_JPEG, "WiaImgFmt_JPEG"},
        {&WiaImgFmt_TIFF, "WiaImgFmt_TIFF"},
        {&WiaImgFmt_PNG, "WiaImgFmt_PNG"},
        {&WiaImgFmt_GIF, "WiaImgFmt_GIF"},
        {&WiaImgFmt_EXIF, "WiaImgFmt_EXIF"},
        {&WiaImgFmt_JPEG2K, "WiaImgFmt_JPEG2K"},
        {&WiaImgFmt_JPEG2KX, "WiaImgFmt_JPEG2KX"},
        {&WiaImgFmt_EMF, "WiaImgFmt_EMF"},
        {&WiaImgFmt_WMF, "WiaImgFmt_WMF"},
        {&WiaImgFmt_ICO, "WiaImgFmt_ICO"},
        {&WiaImgFmt_PICT, "WiaImgFmt_PICT"},
        {&WiaImgFmt_PHOTOCD, "WiaImgFmt_PHOTOCD"},
        {&WiaImgFmt_FLASHPIX, "WiaImgFmt_FLASHPIX"},
        {&WiaImgFmt_CIFF, "WiaImgFmt_CIFF"},
        {&WiaImgFmt_RAWRGB, "WiaImgFmt_RAWRGB"},
    };
    for (const auto& known : kKnown) {
        if (IsEqualGUID(*known.id, guid))
            return known.name;
    }
    return std::string();
}

::testing::AssertionResult HResultsEqualText(const char* a_text, const char* b_text, HRESULT a,
                                             HRESULT b) {
    if (a == b)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    result << "Expected equality of these HRESULTs:";
    Describe(result, a_text, a);
    Describe(result, b_text, b);
    return result;
}

::testing::AssertionResult BytesEqual(const char* a_text, const char* b_text,
                                      const std::vector<uint8_t>& a,
                                      const std::vector<uint8_t>& b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    // Equal bytes compared at once: a byte at a time, the unoptimised test builds spent most of
    // a fault sweep in this comparison. The first difference is looked for only when there is one.
    if (a.size() == b.size() && (common == 0 || std::memcmp(a.data(), b.data(), common) == 0))
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < common && a[at] == b[at])
        ++at;
    // Eight bytes of each from a little before the first difference.
    const size_t from = at < 4 ? 0 : at - 4;
    auto window = [&](const std::vector<uint8_t>& v) {
        std::string text;
        char hex[4];
        for (size_t i = from; i < from + 8 && i < v.size(); ++i) {
            std::snprintf(hex, sizeof hex, i == at ? "[%02X" : " %02X", v[i]);
            text += hex;
            if (i == at)
                text += ']';
        }
        return text.empty() ? std::string(" (nothing)") : text;
    };
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    result << "Expected equal bytes:\n  " << a_text << "\n    Which is: " << a.size()
           << " bytes\n  " << b_text << "\n    Which is: " << b.size() << " bytes\n  ";
    if (at == common)
        result << "the first " << common << " bytes agree; the shorter one ends there";
    else {
        char pair[24];
        std::snprintf(pair, sizeof pair, "0x%02X vs 0x%02X", a[at], b[at]);
        result << "they first differ at byte " << at << ": " << pair;
    }

    result << "\n  from byte " << from << ":" << window(a) << "\n            vs" << window(b);
    return result;
}

::testing::AssertionResult HResultsDifferText(const char* a_text, const char* b_text, HRESULT a,
                                              HRESULT b) {
    if (a != b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "Expected: (" << a_text << ") != (" << b_text << "), both are " << HResultText(a);
}

::testing::AssertionResult HResultSucceededText(const char* text, HRESULT hr) {
    if (SUCCEEDED(hr))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "Expected success from " << text << "\n  Actual: " << HResultText(hr);
}

::testing::AssertionResult HResultFailedText(const char* text, HRESULT hr) {
    if (FAILED(hr))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "Expected a failure from " << text << "\n  Actual: " << HResultText(hr);
}

}  // namespace test_printers

namespace Gdiplus {
void PrintTo(Status status, std::ostream* out) {
    *out << test_printers::StatusText(status);
}
}  // namespace Gdiplus

void PrintTo(const GUID& guid, std::ostream* out) {
    *out << "{" << tools_common::GuidText(guid) << "}";
    const std::string name = test_printers::GuidName(guid);
    if (!name.empty())
        *out << " " << name;
}

void PrintTo(const RECT& rect, std::ostream* out) {
    *out << "{left " << rect.left << ", top " << rect.top << ", right " << rect.right << ", bottom "
         << rect.bottom << "}";
}
