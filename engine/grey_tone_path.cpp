#include "engine/grey_tone_path.h"

#include "engine/destination_writer.h"
#include "engine/grey_row_map.h"

namespace {

// Into the application's stream, through the block of the destination writer.
class WriterSink final : public GreySink {
  public:
    explicit WriterSink(DestinationWriter& out) : out_(out) {}
    BYTE* Take(size_t wanted, size_t* got) override {
        const size_t room = out_.Room();
        *got = wanted < room ? wanted : room;
        return out_.Reserve(*got);
    }
    void Done(size_t count) override { out_.Commit(count); }
    HRESULT Result() const override { return out_.Result(); }

  private:
    DestinationWriter& out_;
};

// The region mapped straight into the writer's blocks. A source that fails leaves the writer
// unfinished, and it gives back the growth.
class MappedRows final : public GreyRows {
  public:
    MappedRows(IStream* source, const GreySource& grey) : source_(source), grey_(grey) {}
    HRESULT Put(DestinationWriter& out) override {
        WriterSink sink(out);
        return MapGreyRegion(source_, grey_, sink);
    }

  private:
    IStream* source_;
    const GreySource& grey_;
};

}  // namespace

HRESULT AdjustGreyBitmap(const PageJob& page) {
    GreySource grey;
    const HRESULT hr = PrepareGreySource(page, &grey);
    if (FAILED(hr))
        return hr;
    if (!page.destination || !page.byteSize)
        return E_INVALIDARG;

    MappedRows rows(page.source, grey);
    return WriteGreyFile(page.destination, grey.width, grey.height, page.header, rows,
                         page.byteSize, page.adjustment.form, page.refusal);
}
