/*
 * Defines a small page form that keeps a four-byte signature and inverts the bytes after it, plus
 * two form lists built from copies of the registered rows. One list appends the toy form; the
 * other gives each copied row the caller's buffer limit.
 */
#include "tests/toy_form/toy_form.h"

#include <cstring>
#include <vector>

#include "engine/destination_writer.h"
#include "engine/page_forms.h"

namespace {

constexpr char kMagic[] = "TOY1";
constexpr size_t kMagicBytes = 4;
constexpr char kNotToy[] = "no toy signature";

}  // namespace

const GUID kToyItemFormat = {
    0x70790001, 0x7A7A, 0x4F4F, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};

bool LooksLikeToy(const BYTE* head, size_t size) {
    // The size test comes first so that a short head is not read past its end.
    return size >= kMagicBytes && std::memcmp(head, kMagic, kMagicBytes) == 0;
}

PageAnswer AdjustToyPage(const BYTE* file, size_t size, IStream* destination,
                         const Adjustment& adjustment) {
    (void)adjustment;
    // This also keeps size - kMagicBytes below from wrapping round when size is under 4.
    if (!LooksLikeToy(file, size))
        return PageAnswer::Refused(kNotToy, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    DestinationWriter out(destination);
    HRESULT hr = out.Begin(size);
    if (SUCCEEDED(hr))
        hr = out.Put(file, kMagicBytes);
    if (SUCCEEDED(hr))
        hr = out.PutMade(size - kMagicBytes, [&](BYTE* to, size_t at, size_t n) {
            // `at` counts from the first byte after the signature: at 0 with i 1 reads file[5],
            // and a 250 there becomes 5.
            for (size_t i = 0; i < n; ++i)
                to[i] = static_cast<BYTE>(255 - file[kMagicBytes + at + i]);
        });
    if (SUCCEEDED(hr))
        hr = out.Finish();
    // Runs after a failure too, since both answers carry `told`.
    ULONG64 told = 0;
    TellFileSize(out, hr, size, &told);
    return SUCCEEDED(hr) ? PageAnswer::Adjusted(told) : PageAnswer::Failed(hr, told);
}

const PageFormList& ToyFormList() {
    // The row a form folder adds to engine/page_forms.cpp.
    static const PageForm kToy = {"toy",    "toy",       {&kToyItemFormat}, GrowingBuffer(1 << 20),
                                  kOnePage, kNoPreviews, LooksLikeToy,      AdjustToyPage};
    static const std::vector<PageForm> rows = [] {
        const PageFormList& registered = RegisteredPageForms();
        std::vector<PageForm> all(registered.rows, registered.rows + registered.count);
        all.push_back(kToy);
        return all;
    }();
    static const PageFormList list = {rows.data(), rows.size()};
    return list;
}

CappedFormList::CappedFormList(ULONG64 limit) {
    const PageFormList& registered = RegisteredPageForms();
    rows_.assign(registered.rows, registered.rows + registered.count);
    for (PageForm& row : rows_)
        row.buffer.limit = limit;
    // Points into rows_, so adding rows afterwards could leave it dangling.
    list_ = {rows_.data(), rows_.size()};
}
