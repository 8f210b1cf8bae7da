// Host stand-ins for the BSTR functions and PropVariantClear.
//
// A BSTR is laid out as on Windows: a 32-bit byte length just before the characters, and a
// terminating null after them. The memory is counted with the rest of the host's live memory
// and SysAllocString can be told to fail through the fault seam.
#include <cstdlib>
#include <cstring>

#include "platform/host/fault_injection.h"
#include "platform/host/wia_types.h"

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

size_t BlockBytes(uint32_t lengthBytes) {
    return kPrefix + lengthBytes + sizeof(OLECHAR);
}

BSTR AllocateString(const OLECHAR* text, size_t length) {
    if (host_faults::ShouldFail(host_faults::Kind::SysAllocString))
        return nullptr;
    // The length prefix counts bytes in 32 bits: refuse what it cannot hold.
    if (length > (UINT32_MAX - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    const uint32_t lengthBytes = static_cast<uint32_t>(length * sizeof(OLECHAR));
    auto* block = static_cast<unsigned char*>(std::malloc(BlockBytes(lengthBytes)));
    if (!block)
        return nullptr;
    std::memcpy(block, &lengthBytes, kPrefix);
    BSTR result = reinterpret_cast<BSTR>(block + kPrefix);
    if (text) {
        std::memcpy(result, text, lengthBytes);
    } else {
        std::memset(result, 0, lengthBytes);
    }
    result[length] = 0;
    host_faults::AccountAllocation(static_cast<std::ptrdiff_t>(BlockBytes(lengthBytes)));
    return result;
}

uint32_t LengthBytes(BSTR text) {
    uint32_t lengthBytes = 0;
    std::memcpy(&lengthBytes, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
    return lengthBytes;
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    return AllocateString(text, std::wcslen(text));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    return AllocateString(text, length);
}

void SysFreeString(BSTR text) {
    if (!text)
        return;
    const uint32_t lengthBytes = LengthBytes(text);
    host_faults::AccountAllocation(-static_cast<std::ptrdiff_t>(BlockBytes(lengthBytes)));
    std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

UINT SysStringLen(BSTR text) {
    return text ? LengthBytes(text) / sizeof(OLECHAR) : 0;
}

// Frees what the value owns (strings, CLSIDs from CoTaskMemAlloc) and leaves it VT_EMPTY.
// Vectors and other owned kinds are not used anywhere in the system.
HRESULT PropVariantClear(PROPVARIANT* value) {
    if (!value)
        return S_OK;
    switch (value->vt) {
        case VT_BSTR:
            SysFreeString(value->bstrVal);
            break;
        case VT_CLSID:
            CoTaskMemFree(value->puuid);
            break;
        case VT_LPSTR:
            CoTaskMemFree(value->pszVal);
            break;
        case VT_LPWSTR:
            CoTaskMemFree(value->pwszVal);
            break;
        default:
            if (value->vt & VT_VECTOR)
                return E_INVALIDARG;  // not supported, left alone
            break;
    }
    std::memset(value, 0, sizeof(*value));
    return S_OK;
}

}  // extern "C"
