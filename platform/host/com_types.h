// Host declarations of the COM and kernel types and functions the system uses, written to
// match Windows' widths and layouts: LONG and ULONG are 32-bit here as there, HRESULT is a
// signed 32-bit value. The functions are answered by the stand-ins in platform/host/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>

// ---- Scalar types -------------------------------------------------------------------------
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using INT = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using ULONG64 = uint64_t;
using LONG64 = int64_t;
using SIZE_T = size_t;
using UINT_PTR = uintptr_t;
using HRESULT = int32_t;
using SCODE = int32_t;
using FLOAT = float;
using WCHAR = wchar_t;
using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using BSTR = OLECHAR*;
using VARTYPE = uint16_t;
using PROPID = ULONG;
using HANDLE = void*;
using HGLOBAL = void*;
using LPVOID = void*;

// Declared but never defined here: the tag only makes HINSTANCE a pointer type of its own, which
// the compiler will not mix with HWND.
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HWND__;
using HWND = HWND__*;

#ifndef TRUE
// BOOL is a 32-bit integer and any nonzero value counts as true, so compare with FALSE rather than
// with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define STDMETHODCALLTYPE
#define WINAPI
#define STDAPICALLTYPE
// C linkage keeps the exported function's name free of C++ mangling.
#define STDAPI extern "C" HRESULT
#define STDAPI_(type) extern "C" type
// The parameter list follows the macro: STDMETHOD(Revert)() becomes virtual HRESULT Revert().
#define STDMETHOD(method) virtual HRESULT method
#define STDMETHOD_(type, method) virtual type method

// ---- HRESULTs -----------------------------------------------------------------------------
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
// The sign bit decides: 0x80004005 is negative as a 32-bit value and fails, while S_FALSE, which
// is 1, does not.
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// The casts in this list matter: a literal such as 0x80004001 is unsigned, and would be positive
// without one.
#define S_OK ((HRESULT)0x00000000)
// A success code, so a test with SUCCEEDED does not tell it from S_OK.
#define S_FALSE ((HRESULT)0x00000001)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_PENDING ((HRESULT)0x8000000A)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define E_HANDLE ((HRESULT)0x80070006)
// The low half is 14, not 8, so this differs from HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY),
// which is 0x80070008.
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
// The low half is 87, so this equals HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER).
#define E_INVALIDARG ((HRESULT)0x80070057)
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001)
// Not the same value as E_ACCESSDENIED, 0x80070005: a comparison with one misses the other.
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005)
#define STG_E_INSUFFICIENTMEMORY ((HRESULT)0x80030008)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009)
#define STG_E_INVALIDPARAMETER ((HRESULT)0x80030057)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070)
#define STG_E_INVALIDFLAG ((HRESULT)0x800300FF)
// Defined here, so the fallback in platform/com_api.h is skipped; the two values agree.
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_BUSY 170L
#define ERROR_INVALID_PIXEL_FORMAT 2000L
#define ERROR_INVALID_ADDRESS 487L

#define FACILITY_WIN32 7
inline HRESULT HRESULT_FROM_WIN32(long x) {
    // The cast to 32 bits comes before the test, so an HRESULT passed as a positive 64-bit long
    // turns negative and is returned unchanged, as is 0. A plain code is wrapped: 223 is 0xDF and
    // gives 0x800700DF. Only its low 16 bits are kept.
    return (HRESULT)(x) <= 0
               ? (HRESULT)(x)
               : (HRESULT)((((uint32_t)(x)) & 0x0000FFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

// ---- GUIDs --------------------------------------------------------------------------------
struct GUID {
    // The fields take 4 + 2 + 2 + 8 = 16 bytes with no padding between them, which the bytewise
    // comparison in IsEqualGUID depends on.
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool IsEqualIID(REFIID a, REFIID b) {
    return IsEqualGUID(a, b);
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return IsEqualGUID(a, b);
}
// IID and CLSID are aliases of GUID, so this one operator serves them all, and the compiler does
// not notice one passed for another.
inline bool operator==(REFGUID a, REFGUID b) {
    return IsEqualGUID(a, b);
}
inline bool operator!=(REFGUID a, REFGUID b) {
    return !IsEqualGUID(a, b);
}

// ---- Records ------------------------------------------------------------------------------
struct RECT {
    LONG left;
    LONG top;
    // By the Windows convention right and bottom lie just outside the rectangle: left 10 and right
    // 30 make a width of 20.
    LONG right;
    LONG bottom;
};

union LARGE_INTEGER {
    // The halves are reached only through `u` here. Low before high matches QuadPart on a
    // little-endian machine: LowPart 0 with HighPart 1 reads as 2^32.
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        // Unsigned, unlike the high half of LARGE_INTEGER: sizes and absolute positions use this
        // type, while seek distances may be negative.
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

// Two 32-bit halves need only 4-byte alignment, so combine them by shifting rather than by casting
// the record's address to a 64-bit pointer.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct STATSTG {
    // By COM's rules the caller of Stat frees this name with CoTaskMemFree; with STATFLAG_NONAME
    // it is null.
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

// The enumerations are unscoped with DWORD beneath, so their values pass to the interfaces' DWORD
// parameters without a cast.
enum STREAM_SEEK : DWORD { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
enum STATFLAG : DWORD { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1, STATFLAG_NOOPEN = 2 };
enum STGTY : DWORD { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 };
// Separate bits, which can be combined in STATSTG's grfLocksSupported.
enum LOCKTYPE : DWORD { LOCK_WRITE = 1, LOCK_EXCLUSIVE = 2, LOCK_ONLYONCE = 4 };
enum STGC : DWORD { STGC_DEFAULT = 0 };
#define STGM_READWRITE 0x00000002L

// ---- Interfaces ---------------------------------------------------------------------------
struct IUnknown {
    // The order of these functions fixes the slots of the virtual table, so it must stay as COM
    // has it. There is no virtual destructor, which would add slots; objects end through Release.
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

struct ISequentialStream : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

struct IStream : public ISequentialStream {
    virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                           ULARGE_INTEGER* plibNewPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb,
                                             ULARGE_INTEGER* pcbRead,
                                             ULARGE_INTEGER* pcbWritten) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                                 DWORD dwLockType) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                                   DWORD dwLockType) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) = 0;
};

struct IClassFactory : public IUnknown {
    // A non-null pUnkOuter asks for aggregation; a class without support for it answers
    // CLASS_E_NOAGGREGATION.
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                                     void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

// A const object at namespace scope is private to its source file unless first declared extern.
// These declarations are what make the definitions in com_runtime.cpp visible to other files.
extern "C" const IID IID_IUnknown;
extern "C" const IID IID_ISequentialStream;
extern "C" const IID IID_IStream;
extern "C" const IID IID_IClassFactory;

// ---- Kernel and OLE functions (platform/host/) --------------------------------------------
#define HEAP_ZERO_MEMORY 0x00000008

#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_DECOMMIT 0x00004000
// On Windows this frees the whole reservation and needs a size of 0; MEM_DECOMMIT gives back pages
// but keeps the address range.
#define MEM_RELEASE 0x00008000
#define PAGE_NOACCESS 0x01
#define PAGE_READWRITE 0x04

extern "C" {
HANDLE GetProcessHeap();
// Memory has to go back through HeapFree with the same heap handle.
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory);

LPVOID VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect);
BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD type);

// The value is kept per thread. Read it right after the call that failed, before another call can
// replace it.
DWORD GetLastError();
void SetLastError(DWORD code);

// For memory that changes owner across a COM call: one side allocates, the other frees it with
// CoTaskMemFree.
LPVOID CoTaskMemAlloc(SIZE_T bytes);
void CoTaskMemFree(LPVOID memory);

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream** ppstm);
}

inline LONG InterlockedIncrement(LONG volatile* addend) {
    return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
// Returns the new value, so when two threads drop a count of 2, one gets 1 and the other 0; only
// the latter may destroy the object.
inline LONG InterlockedDecrement(LONG volatile* addend) {
    return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
// Stores `exchange` when the value is `comparand`; returns the value found.
inline LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand) {
    // The `false` asks for the strong form: a weak exchange may fail although the values match,
    // and the result would then look like a successful store.
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    // On a mismatch the builtin has written the value found into this local copy: 5 found against
    // 3 returns 5 and stores nothing. On a match it still holds 3, which is also the value found.
    return comparand;
}
