// KBFilterStream: the IStream that the driver writes one image into.
//
// Its mode is fixed when the destination is attached. Adjusting (brightness or contrast not 0):
// every write lands in a memory buffer of its own, and ApplyAdjustments later writes the
// adjusted bitmap file into the application's stream where it stands (or CopyBufferedImage the
// driver's own bytes, when the page is not adjusted). Pass-through (both 0): every stream call
// goes straight to the application's stream. A page the buffer cannot take further, because it
// would pass its limit or because memory for its growth is refused, is handed over instead of
// lost: the write or SetSize that the buffer refuses first copies what was buffered into the
// application's stream and from then on the stream passes every call through, as in
// pass-through mode (HandedOver). Each live object counts once in g_moduleRefCount.
#pragma once

#include <cstddef>
#include <new>

#include "engine/page_answer.h"
#include "engine/page_form.h"
#include "engine/page_forms.h"
#include "filter/module_count.h"
#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/forwarding_stream.h"

class KBFilterStream final : public ForwardingStream {
  public:
    // A new stream with its creator's reference (see ref_counted.h), or empty when memory
    // runs out.
    static ComPtr<KBFilterStream> Create();

    // The object lives on the process heap, as the engine's working memory does: a refused
    // heap allocation makes Create answer empty (the host's fault seam fails it there too).
    static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* object) noexcept;
    static void operator delete(void* object, const std::nothrow_t&) noexcept;

    // IUnknown: IID_IUnknown and IID_IStream only; a null ppv gives E_POINTER.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;

    // IStream: each call goes to the wrapped stream (ForwardingStream); E_POINTER when there is
    // none. A failing Write or SetSize is traced under the step it serves. A Write or SetSize
    // that the buffer refuses because it would take the page past the form's limit, or because
    // its growth (the reservation at a bitmap page's header too) cannot have memory, hands the
    // page over (see the class comment) and is then made on the application's stream; when the
    // hand-over fails, that call and every later one answer its failure, and nothing more of
    // the page reaches the application.
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) override;

    // Called once, right after creation. E_INVALIDARG for a null destination (nothing stored);
    // E_OUTOFMEMORY, without a trace line, when the memory buffer cannot be made (the
    // destination stays held): the caller then hands the page on without the filter stream.
    // `form`: the page's form (engine/page_form.h), whose rule the buffer follows and whose
    // entry adjusts it; it must outlive the stream.
    HRESULT AttachDestination(LONG brightness, LONG contrast, IStream* destination,
                              const PageForm& form = *RegisteredPageForms().begin());
    // Whether the page is buffered (brightness or contrast not 0), not passed through.
    bool Buffers() const { return brightness_ != 0 || contrast_ != 0; }
    // Adjusts the buffered page in its form into the destination, where it stands, and answers
    // as the engine did (AdjustPage, engine/adjust_page.h), storing as the delivered size the
    // answer's: the file's size, or the bytes of a failed one that reached the destination; 0 for a
    // refusal (nothing was written). Adjusted with size 0 at once in pass-through mode; failed with
    // E_UNEXPECTED in adjusting mode without a buffer.
    PageAnswer ApplyAdjustments();
    // Whether `answer` (ApplyAdjustments') failed for the engine's own memory: E_OUTOFMEMORY
    // with every Write of the application's stream successful (a stream that refused to grow
    // is the application's failure, and stays one).
    bool EngineRefusedMemory(const PageAnswer& answer) const;
    // For a page the engine failed for its memory after `reached` bytes reached the
    // application's stream: puts that stream back where the page began (`reached` bytes
    // before where the engine left it) and copies the buffered file there as the driver wrote
    // it (CopyHeldStream: no memory of its own), giving back what the engine wrote past it; the
    // delivered size is then the copy's. S_FALSE, nothing touched, when the engine wrote and
    // the stream cannot be put back (it does not seek); else the copy's failure, by
    // CopyBufferedImage's rule, or the failure to give back the engine's bytes past the copy.
    HRESULT CopyOverFailedPage(ULONG64 reached);
    // Copies the buffered file into the destination as the driver wrote it (CopyHeldStream,
    // filter/whole_stream_copy.h: where the destination stands, in one run, from the buffer's
    // own bytes), storing its size
    // as the delivered size: the image still reaches the application when it is not adjusted.
    // After a failed or short copy the size stored is what the destination took, by the same
    // rule (STG_E_MEDIUMFULL for a copy that stored less than the file with success).
    // S_OK at once in pass-through mode; E_UNEXPECTED in adjusting mode without a buffer.
    HRESULT CopyBufferedImage();
    // The first failure of the buffer in adjusting mode (a Write or SetSize that failed for
    // another reason than its limit or memory, which hand the page over), or S_OK. The image it
    // holds is then not the driver's.
    HRESULT BufferResult() const { return bufferResult_; }
    // Gives up both streams; every later stream call answers E_POINTER.
    HRESULT ReleaseStreams();

    // The bytes of this page the application's stream received: the adjusted file's, the
    // driver's bytes copied as written, or what a failed write took. For a page handed over,
    // the bytes that were buffered and reached the application.
    ULONG64 DeliveredSize() const { return deliveredSize_; }

    // Whether the page was handed over (the buffer could take no more of it): what was buffered
    // is in the application's stream and the driver's later calls go there unchanged. The page
    // is then neither adjusted nor copied again.
    bool HandedOver() const { return handedOver_; }
    // Why: STG_E_MEDIUMFULL, the page passed the buffer's limit; E_OUTOFMEMORY, the buffer's
    // growth was refused memory before it. S_OK for a page not handed over.
    HRESULT HandOverCause() const { return handOverCause_; }
    // S_OK, or the failure with which the hand-over stopped (the application's stream refusing
    // the buffered bytes): the page is then incomplete and the failure is the filter's.
    HRESULT HandOverResult() const { return handOverResult_; }
    // The buffer's limit the page passed: its form's.
    ULONG64 BufferLimit() const { return form_ ? form_->buffer.limit : 0; }
    // The byte count a message tells the application, given the driver's: the driver's own
    // while its calls reach the application's stream unchanged (pass-through, or handed over),
    // else DeliveredSize().
    ULONG64 SizeToTell(ULONG64 driversCount) const;

  private:
    KBFilterStream() = default;
    // The streams go before the module's count of this object (see the members).
    ~KBFilterStream() override { ReleaseStreams(); }
    HRESULT RequireBuffer() const;
    HRESULT NoteBufferResult(HRESULT hr);
    void TrimBuffer();
    // Whether the page is still held in the buffer (adjusting mode, not handed over).
    bool Holding() const { return destination_ && !handedOver_; }
    // The buffer answers a size past its limit with STG_E_MEDIUMFULL, as it answers a write's
    // memory it cannot have: a refused call that would end at `end` > the limit passed it, any
    // other refused call was refused memory.
    bool PastLimit(ULONG64 end) const { return end > form_->buffer.limit; }
    // Where a write of `count` bytes that the buffer refused would have ended (0 when the
    // buffer cannot tell).
    ULONG64 WriteEnd(ULONG count) const;
    // Copies what was buffered into the application's stream, leaves the application's stream
    // where the driver's next byte belongs and makes it the stream behind; the buffer goes.
    // `cause`: see HandOverCause.
    HRESULT HandOver(HRESULT cause);
    // After a failed hand-over every call answers its failure.
    HRESULT Admit(StreamMethod call) override;

    // Members go in reverse order: the destination first, and last the module's count of this
    // object; the inner stream (ForwardingStream's inner_) is given up with the destination,
    // before the count.
    ModuleObjectCount live_;
    ComPtr<IStream> destination_;
    ULONG64 deliveredSize_ = 0;
    HRESULT bufferResult_ = S_OK;
    // The application's stream's first failing Write in the last ApplyAdjustments.
    HRESULT destinationFailure_ = S_OK;
    HRESULT handOverResult_ = S_OK;
    HRESULT handOverCause_ = S_OK;
    bool handedOver_ = false;
    LONG brightness_ = 0;
    LONG contrast_ = 0;
    const PageForm* form_ = nullptr;
};
