#include "engine/plain_colour_map.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/bitmap_file_plan.h"
#include "engine/destination_writer.h"
#include "engine/grey_tone_table.h"
#include "engine/region_columns.h"

namespace {

// out[j] = table[in[j]] for the colour bytes of 32-bit pixels, the fourth byte of each copied:
// `in` starts `phase` bytes (0..3) into a pixel.
void MapColourQuads(const BYTE* in, BYTE* out, size_t count, size_t phase, const BYTE table[256]) {
    size_t j = 0;
    for (; j < count && (phase + j) % 4 != 0; ++j)
        out[j] = (phase + j) % 4 == 3 ? in[j] : table[in[j]];
    for (; count - j >= 4; j += 4) {
        out[j] = table[in[j]];
        out[j + 1] = table[in[j + 1]];
        out[j + 2] = table[in[j + 2]];
        out[j + 3] = in[j + 3];
    }
    for (; j < count; ++j)
        out[j] = (phase + j) % 4 == 3 ? in[j] : table[in[j]];
}

// The region's rows, bottom row first, each of the file's row size: the bytes of its columns
// that the page holds mapped where they lie in the buffer, zeros around them.
class TableRows final : public RowSource {
  public:
    TableRows(const PlainColourPage& page, const BYTE table[256], RECT region, size_t pixelBytes)
        : page_(page), table_(table), region_(region), pixelBytes_(pixelBytes) {}

    HRESULT PutRows(DestinationWriter& out, size_t rowBytes) override {
        const int64_t left = region_.left;
        const int64_t width = static_cast<int64_t>(region_.right) - left;
        const int64_t rows = static_cast<int64_t>(region_.bottom) - region_.top;
        const ColumnSpan columns = ColumnsInside(left, width, page_.width);
        const int64_t mapFirst = columns.first;
        const size_t mappedFirst = static_cast<size_t>(columns.first) * pixelBytes_;
        const size_t mappedEnd = static_cast<size_t>(columns.end) * pixelBytes_;
        // 24 bits: every byte a level, mapped two at a time on a large region.
        if (pixelBytes_ == 3)
            pairs_ = PairTableFor(table_, mappedEnd - mappedFirst, static_cast<uint64_t>(rows));

        for (int64_t r = rows; r-- > 0;) {
            const int64_t y = static_cast<int64_t>(region_.top) + r;
            const BYTE* mapped = nullptr;
            if (y >= 0 && y < page_.rows && mappedFirst < mappedEnd)
                mapped = page_.topRow + y * static_cast<ptrdiff_t>(page_.stride) +
                         (left + mapFirst) * static_cast<int64_t>(pixelBytes_);
            const HRESULT hr = out.PutMade(rowBytes, [&](BYTE* to, size_t at, size_t count) {
                Fill(to, at, count, mapped, mappedFirst, mappedEnd);
            });
            if (FAILED(hr))
                return hr;
        }
        return out.Result();
    }

  private:
    // Bytes [at, at + count) of an output row whose mapped bytes [first, end) come from
    // `mapped` (null: a row outside the page, all zeros).
    void Fill(BYTE* to, size_t at, size_t count, const BYTE* mapped, size_t first,
              size_t end) const {
        const size_t stop = at + count;
        const size_t from = mapped && at > first ? at : first;
        const size_t until = mapped && stop < end ? stop : end;
        if (!mapped || from >= until) {
            std::memset(to, 0, count);
            return;
        }
        std::memset(to, 0, from - at);
        const size_t n = until - from;
        const BYTE* in = mapped + (from - first);
        BYTE* o = to + (from - at);
        if (pixelBytes_ == 4)
            MapColourQuads(in, o, n, (from - first) % 4, table_);
        else if (pairs_)
            MapLevelPairs(in, o, n, pairs_.get(), table_);
        else
            MapLevels(in, o, n, table_);
        std::memset(o + n, 0, stop - until);
    }

    const PlainColourPage& page_;
    const BYTE* table_;
    RECT region_;
    size_t pixelBytes_;
    std::unique_ptr<uint16_t[]> pairs_;
};

}  // namespace

HRESULT MapPlainColourPage(const PlainColourPage& page, const BYTE table[256], const PageJob& job) {
    const size_t pixelBytes = job.header.biBitCount == 32 ? 4 : 3;
    TableRows rows(page, table, job.region, pixelBytes);
    return WriteBitmapRows(OutputOf(job, page.format, page.resolution), &rows);
}
