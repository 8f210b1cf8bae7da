// ImageFilter: the filter object the acquisition service creates.
//
// Towards the service it is an IWiaImageFilter (its primary interface, also its IUnknown):
// initialisation with the item and the application's callback, preview filtering. Towards the
// driver it is an IWiaTransferCallback that stands in for the application's: it hands out a
// filter stream per image and rewrites the byte counts of the messages it forwards. Both
// interfaces share one reference count; a live object counts once in g_moduleRefCount.
//
// One object serves one transfer and one image at a time; callers must not use it from two
// threads at once. A caller that does is refused rather than served: GetNextStream and
// TransferCallback each hold the current filter stream for the whole call (filter_stream_slot.h),
// and one that meets the other at work answers HRESULT_FROM_WIN32(ERROR_BUSY).
#pragma once

#include "engine/page_form.h"
#include "engine/page_forms.h"
#include "filter/filter_stream_slot.h"
#include "filter/kb_filter_stream.h"
#include "filter/module_count.h"
#include "platform/com_ptr.h"
#include "platform/ref_counted.h"
#include "platform/wia_api.h"

class ImageFilter final : public RefCounted<IWiaImageFilter, IWiaTransferCallback> {
  public:
    // A new object with its creator's reference (see ref_counted.h), or empty when memory
    // runs out. It buffers and adjusts the page forms of `forms` (which must outlive it): the
    // registered ones (engine/page_forms.h), or, in a test, a list with a form of its own.
    static ComPtr<ImageFilter> Create(const PageFormList& forms = RegisteredPageForms());

    // IUnknown (both interfaces). A null ppv gives E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;

    // IWiaImageFilter (image_filter.cpp, preview_filter.cpp)
    HRESULT STDMETHODCALLTYPE InitializeFilter(IWiaItem2* item,
                                               IWiaTransferCallback* callback) override;
    HRESULT STDMETHODCALLTYPE SetNewCallback(IWiaTransferCallback* callback) override;
    HRESULT STDMETHODCALLTYPE FilterPreviewImage(LONG flags, IWiaItem2* childItem, RECT extents,
                                                 IStream* input) override;
    HRESULT STDMETHODCALLTYPE ApplyProperties(IWiaPropertyStorage* storage) override;

    // IWiaTransferCallback (transfer_interception.cpp)
    HRESULT STDMETHODCALLTYPE TransferCallback(LONG flags, WiaTransferParams* params) override;
    HRESULT STDMETHODCALLTYPE GetNextStream(LONG flags, BSTR itemName, BSTR fullItemName,
                                            IStream** destination) override;

    // For tests: whether a filter stream is current, and whether adjusting is stopped.
    bool HasCurrentFilterStream() const { return filterStream_.HasStream(); }
    bool IsStopped() const { return adjustingStopped_; }

  private:
    explicit ImageFilter(const PageFormList& forms) : forms_(&forms) {}
    ~ImageFilter() override = default;

    // Members go in reverse order: the filter stream first, then the item, then the callback,
    // and last the module's count of this object.
    ModuleObjectCount live_;
    ComPtr<IWiaTransferCallback> appCallback_;
    ComPtr<IWiaItem2> item_;
    FilterStreamSlot filterStream_;
    const PageFormList* forms_;
    bool adjustingStopped_ = false;  // the application answered: later pages as written
};
