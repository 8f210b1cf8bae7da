#include "engine/grey_tone_path.h"

#include "engine/destination_writer.h"
#include "engine/grey_row_map.h"

namespace {

// The region mapped straight into the writer's blocks. A source that fails leaves the writer
// unfinished, and it gives back the growth.
class MappedRows final : public RowSource {
  public:
    MappedRows(IStream* source, const GreySource& grey) : source_(source), grey_(grey) {}
    HRESULT PutRows(DestinationWriter& out, size_t) override {
        return MapGreyRegion(source_, grey_, out);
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
