// Host declarations of the OLE property records, the BSTR functions and the WIA 1.0
// IWiaPropertyStorage interface, with the layouts and method lists the Windows SDK gives them,
// so that the filter and the test doubles compile unchanged in both builds. The functions are
// answered by platform/host/oleaut.cpp.
#pragma once

#include "platform/host/com_types.h"

// ---- Variant types ------------------------------------------------------------------------
enum VARENUM : VARTYPE {
    // These numbers are stored in `PROPVARIANT::vt` and are fixed by the platform, so they must
    // not be renumbered to close the gaps.
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_FILETIME = 64,
    VT_CLSID = 72,
    // A flag, not a type of its own: it is combined with an element type, as in VT_VECTOR | VT_UI1
    // = 0x1011. Code that switches on `vt` must allow for the combined value.
    VT_VECTOR = 0x1000,
};

// Values of `PROPSPEC::ulKind`: 0 means that `lpwstr` is the valid union member, 1 that `propid`
// is.
#define PRSPEC_LPWSTR 0
#define PRSPEC_PROPID 1

using FMTID = GUID;

struct PROPSPEC {
    // Must be set to match the union member that was filled in; reading the other one would take a
    // number for a pointer or the reverse.
    ULONG ulKind;
    union {
        PROPID propid;
        LPOLESTR lpwstr;
    };
};

struct PROPVARIANT {
    // Tells which union member is valid. The members share their storage, so writing one
    // overwrites the others.
    VARTYPE vt;
    // The three reserved words follow the 2-byte `vt` and bring the union to offset 8, where its
    // pointers are aligned. Removing them would change the record's layout.
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        char cVal;
        BYTE bVal;
        SHORT iVal;
        USHORT uiVal;
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        LARGE_INTEGER hVal;
        ULARGE_INTEGER uhVal;
        FLOAT fltVal;
        double dblVal;
        SCODE scode;
        FILETIME filetime;
        CLSID* puuid;
        // A BSTR carries its length in front of the text, so this must come from the
        // SysAllocString functions and not from a plain wide string.
        BSTR bstrVal;
        char* pszVal;
        LPWSTR pwszVal;
        // A 4-byte size, 4 bytes of padding and an 8-byte pointer make 16 bytes, which with the 8
        // before the union give the 24.
        struct {
            ULONG cbSize;
            BYTE* pBlobData;
        } blob;  // the widest member: the record is 24 bytes, as on 64-bit Windows
    };
};

struct STATPROPSETSTG {
    FMTID fmtid;
    CLSID clsid;
    DWORD grfFlags;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD dwOSVersion;
};

// A forward declaration is enough, since the interface below only passes pointers to it.
struct IEnumSTATPROPSTG;

// ---- BSTR and PROPVARIANT functions (platform/host/oleaut.cpp) -----------------------------
extern "C" {
BSTR SysAllocString(const OLECHAR* text);
// Takes an explicit count of characters, so the text may contain zeros; SysStringLen reports the
// stored count rather than searching for a terminator.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
HRESULT PropVariantClear(PROPVARIANT* value);
}

// ---- IWiaPropertyStorage (WIA 1.0, in the platform's own slot order) ------------------------
struct IWiaPropertyStorage : public IUnknown {
    // Declaration order fixes each method's place in the virtual table, so methods must not be
    // moved, inserted or dropped. The arrays run in parallel: rgpropvar[i] belongs to rgpspec[i],
    // and both hold `cpspec` elements.
    virtual HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[],
                                                   PROPVARIANT rgpropvar[]) = 0;
    // `propidNameFirst` is the lowest id that may be given to a property specified by name that
    // does not exist yet.
    virtual HRESULT STDMETHODCALLTYPE WriteMultiple(ULONG cpspec, const PROPSPEC rgpspec[],
                                                    const PROPVARIANT rgpropvar[],
                                                    PROPID propidNameFirst) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteMultiple(ULONG cpspec, const PROPSPEC rgpspec[]) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadPropertyNames(ULONG cpropid, const PROPID rgpropid[],
                                                        LPOLESTR rglpwstrName[]) = 0;
    virtual HRESULT STDMETHODCALLTYPE WritePropertyNames(ULONG cpropid, const PROPID rgpropid[],
                                                         const LPOLESTR rglpwstrName[]) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeletePropertyNames(ULONG cpropid,
                                                          const PROPID rgpropid[]) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
    virtual HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSTG** ppenum) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimes(const FILETIME* pctime, const FILETIME* patime,
                                               const FILETIME* pmtime) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATPROPSETSTG* pstatpsstg) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropertyAttributes(ULONG cpspec, PROPSPEC rgpspec[],
                                                            ULONG rgflags[],
                                                            PROPVARIANT rgpropvar[]) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCount(ULONG* pulNumProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropertyStream(GUID* pCompatibilityId,
                                                        IStream** ppIStream) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPropertyStream(GUID* pCompatibilityId,
                                                        IStream* pIStream) = 0;
};

// Only declared here; the program needs exactly one definition of it to link.
extern "C" const IID IID_IWiaPropertyStorage;
