// The WIA surface that the filter and its tests are built against.
//
// IWiaPropertyStorage, PROPSPEC, PROPVARIANT, PropVariantClear and the BSTR functions come from
// the platform on Windows (<wia.h>, <propidl.h>, <oleauto.h>) and from our own declarations
// in platform/host/wia_types.h on the host. The WIA 2.0 interfaces (IWiaItem2,
// IWiaTransferCallback, IWiaImageFilter) come from the SDK's <wia_lh.h> where it exists;
// mingw-w64 lacks them, so they are declared here in the platform's slot order. A slot out of
// order would compile and link and then call the wrong method inside the service: the
// slot-order test in tests/filter calls every slot by its index.
#pragma once

#include "platform/com_api.h"

#if defined(_MSC_VER) && defined(__has_include)
#if __has_include(<wia_lh.h>)
#include <wia_lh.h>
#define TAMOSCN_WIA2_FROM_SDK 1
#endif
#endif

#ifndef TAMOSCN_WIA2_FROM_SDK
#ifdef _WIN32
#include <wia.h>
#else
#include "platform/host/wia_types.h"
#endif

struct IEnumWiaItem2;
struct IEnumWIA_DEV_CAPS;
struct IWiaPreview;

struct WiaTransferParams {
    LONG lMessage;
    LONG lPercentComplete;
    ULONG64 ulTransferredBytes;
    HRESULT hrErrorStatus;
};

struct IWiaItem2 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateChildItem(LONG lItemFlags, LONG lCreationFlags,
                                                      BSTR bstrItemName,
                                                      IWiaItem2** ppIWiaChildItem2) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteItem(LONG lFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumChildItems(const GUID* pCategoryGUID,
                                                     IEnumWiaItem2** ppIEnumWiaItem2) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindItemByName(LONG lFlags, BSTR bstrFullItemName,
                                                     IWiaItem2** ppIWiaItem2) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetItemCategory(GUID* pItemCategoryGUID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetItemType(LONG* pItemType) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeviceDlg(LONG lFlags, HWND hwndParent, BSTR bstrFolderName,
                                                BSTR bstrFilename, LONG* plNumFiles,
                                                BSTR** ppbstrFilePaths, IWiaItem2** ppItem) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeviceCommand(LONG lFlags, const GUID* pCmdGUID,
                                                    IWiaItem2** ppIWiaItem2) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    EnumDeviceCapabilities(LONG lFlags, IEnumWIA_DEV_CAPS** ppIEnumWIA_DEV_CAPS) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckExtension(LONG lFlags, BSTR bstrName,
                                                     REFIID riidExtensionInterface,
                                                     BOOL* pbExtensionExists) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExtension(LONG lFlags, BSTR bstrName,
                                                   REFIID riidExtensionInterface, void** ppOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParentItem(IWiaItem2** ppIWiaItem2) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootItem(IWiaItem2** ppIWiaItem2) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreviewComponent(LONG lFlags,
                                                          IWiaPreview** ppWiaPreview) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumRegisterEventInfo(LONG lFlags, const GUID* pEventGUID,
                                                            IEnumWIA_DEV_CAPS** ppIEnum) = 0;
    virtual HRESULT STDMETHODCALLTYPE Diagnostic(ULONG ulSize, BYTE* pBuffer) = 0;
};

struct IWiaTransferCallback : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE TransferCallback(LONG lFlags,
                                                       WiaTransferParams* pWiaTransferParams) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNextStream(LONG lFlags, BSTR bstrItemName,
                                                    BSTR bstrFullItemName,
                                                    IStream** ppDestination) = 0;
};

struct IWiaImageFilter : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    InitializeFilter(IWiaItem2* pWiaItem2, IWiaTransferCallback* pWiaTransferCallback) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    SetNewCallback(IWiaTransferCallback* pWiaTransferCallback) = 0;
    virtual HRESULT STDMETHODCALLTYPE FilterPreviewImage(LONG lFlags, IWiaItem2* pWiaChildItem2,
                                                         RECT InputImageExtents,
                                                         IStream* pInputStream) = 0;
    virtual HRESULT STDMETHODCALLTYPE ApplyProperties(IWiaPropertyStorage* pWiaPropertyStorage) = 0;
};

// Defined in platform/wia_guids.cpp (IID_IWiaPropertyStorage comes with <wia.h> and the uuid
// library on Windows).
extern "C" const IID IID_IWiaItem2;
extern "C" const IID IID_IWiaTransferCallback;
extern "C" const IID IID_IWiaImageFilter;

// Item categories and the raw transfer format, compared by the filter.
extern "C" const GUID WIA_CATEGORY_ROOT;
extern "C" const GUID WIA_CATEGORY_FINISHED_FILE;
extern "C" const GUID WIA_CATEGORY_FOLDER;
extern "C" const GUID WiaImgFmt_RAW;
#ifndef _WIN32
// The published transfer formats the filter compares (on Windows declared by <wia.h> and
// defined by the uuid library).
extern "C" const GUID WiaImgFmt_BMP;
extern "C" const GUID WiaImgFmt_MEMORYBMP;
extern "C" const GUID WiaImgFmt_JPEG;
extern "C" const GUID WiaImgFmt_TIFF;
extern "C" const GUID WiaImgFmt_PNG;
extern "C" const GUID WiaImgFmt_GIF;
extern "C" const GUID WiaImgFmt_EXIF;
extern "C" const GUID WiaImgFmt_JPEG2K;
extern "C" const GUID WiaImgFmt_JPEG2KX;
extern "C" const GUID WiaImgFmt_EMF;
extern "C" const GUID WiaImgFmt_WMF;
extern "C" const GUID WiaImgFmt_ICO;
extern "C" const GUID WiaImgFmt_PICT;
extern "C" const GUID WiaImgFmt_PHOTOCD;
extern "C" const GUID WiaImgFmt_FLASHPIX;
extern "C" const GUID WiaImgFmt_CIFF;
extern "C" const GUID WiaImgFmt_RAWRGB;
#endif
#endif  // !TAMOSCN_WIA2_FROM_SDK

// ---- Transfer messages and status -----------------------------------------------------------
#ifndef WIA_TRANSFER_MSG_STATUS
#define WIA_TRANSFER_MSG_STATUS 0x00001
#endif
#ifndef WIA_TRANSFER_MSG_END_OF_STREAM
#define WIA_TRANSFER_MSG_END_OF_STREAM 0x00002
#endif
#ifndef WIA_STATUS_SKIP_ITEM
#define WIA_STATUS_SKIP_ITEM ((HRESULT)0x00210009L)
#endif

// ---- Item properties read by the filter ----------------------------------------------------
#ifndef WIA_IPA_ITEM_NAME
#define WIA_IPA_ITEM_NAME 4098
#endif
#ifndef WIA_IPA_FULL_ITEM_NAME
#define WIA_IPA_FULL_ITEM_NAME 4099
#endif
#ifndef WIA_IPA_FORMAT
#define WIA_IPA_FORMAT 4106
#endif
#ifndef WIA_IPA_ITEM_CATEGORY
#define WIA_IPA_ITEM_CATEGORY 4125
#endif
#ifndef WIA_IPS_XRES
#define WIA_IPS_XRES 6147
#endif
#ifndef WIA_IPS_YRES
#define WIA_IPS_YRES 6148
#endif
#ifndef WIA_IPS_XPOS
#define WIA_IPS_XPOS 6149
#endif
#ifndef WIA_IPS_YPOS
#define WIA_IPS_YPOS 6150
#endif
#ifndef WIA_IPS_XEXTENT
#define WIA_IPS_XEXTENT 6151
#endif
#ifndef WIA_IPS_YEXTENT
#define WIA_IPS_YEXTENT 6152
#endif
#ifndef WIA_IPS_BRIGHTNESS
#define WIA_IPS_BRIGHTNESS 6154
#endif
#ifndef WIA_IPS_CONTRAST
#define WIA_IPS_CONTRAST 6155
#endif
#ifndef WIA_IPS_MAX_HORIZONTAL_SIZE
#define WIA_IPS_MAX_HORIZONTAL_SIZE 6165
#endif
#ifndef WIA_IPS_MAX_VERTICAL_SIZE
#define WIA_IPS_MAX_VERTICAL_SIZE 6166
#endif
#ifndef WIA_IPS_MIN_HORIZONTAL_SIZE
#define WIA_IPS_MIN_HORIZONTAL_SIZE 6167
#endif
#ifndef WIA_IPS_MIN_VERTICAL_SIZE
#define WIA_IPS_MIN_VERTICAL_SIZE 6168
#endif
