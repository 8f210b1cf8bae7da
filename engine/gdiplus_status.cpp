#include "engine/gdiplus_status.h"

HRESULT GdiplusStatusToHresult(Gdiplus::Status status) {
    // Unsigned, so that a negative value falls to the default.
    switch (static_cast<unsigned>(status)) {
        case Gdiplus::Ok:
            return S_OK;
        case Gdiplus::GenericError:
            return E_FAIL;
        case Gdiplus::InvalidParameter:
            return E_INVALIDARG;
        case Gdiplus::OutOfMemory:
            return E_OUTOFMEMORY;
        case Gdiplus::ObjectBusy:
            return E_PENDING;
        case Gdiplus::InsufficientBuffer:
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        case Gdiplus::NotImplemented:
            return E_NOTIMPL;
        case Gdiplus::Win32Error: {
            const DWORD lastError = GetLastError();
            // The call failed whatever the thread's last error says.
            if (lastError == 0)
                return E_FAIL;
            return HRESULT_FROM_WIN32(lastError);
        }
        case Gdiplus::WrongState:
            return E_FAIL;
        case Gdiplus::Aborted:
            return E_ABORT;
        case Gdiplus::FileNotFound:
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        case Gdiplus::ValueOverflow:
            return E_FAIL;
        case Gdiplus::AccessDenied:
            return E_ACCESSDENIED;
        case Gdiplus::UnknownImageFormat:
            return E_FAIL;  // a verdict only from the decode, which the engine names itself
        default:
            return E_FAIL;
    }
}
