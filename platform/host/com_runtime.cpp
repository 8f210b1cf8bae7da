// Host stand-ins for the few COM run time and kernel pieces the system calls: the published
// interface ids, the thread's last-error value and the HGLOBAL stream.
#include "platform/com_api.h"
#include "platform/memory_stream.h"

extern "C" {

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};

}  // extern "C"

namespace {
thread_local DWORD t_lastError = 0;
}

extern "C" {

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD code) {
    t_lastError = code;
}

// Only the form the system uses is offered: a new stream on memory of its own
// (hGlobal null), freed with the stream's last reference. An existing HGLOBAL cannot be
// wrapped on the host, so it is refused with E_INVALIDARG. fDeleteOnRelease is ignored:
// the memory is always the stream's own and always freed.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream** ppstm) {
    (void)fDeleteOnRelease;
    if (!ppstm)
        return E_INVALIDARG;
    *ppstm = nullptr;
    if (hGlobal)
        return E_INVALIDARG;
    return CreateMemoryStream(ppstm);
}

}  // extern "C"
