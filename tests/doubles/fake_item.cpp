// The preview child of the test doubles (see fake_item.h).
#include "tests/doubles/fake_item.h"

#include <utility>

ComPtr<FakeItem> MakePreviewChild(LONG brightness, LONG contrast, LONG dpi, const RECT& area) {
    ComPtr<FakeItem> child = FakeItem::Create();
    if (!child)
        return child;
    child->SetScanItem(brightness, contrast);
    const std::pair<PROPID, LONG> values[] = {{WIA_IPS_XRES, dpi},
                                              {WIA_IPS_YRES, dpi},
                                              {WIA_IPS_MIN_HORIZONTAL_SIZE, 10},
                                              {WIA_IPS_MAX_HORIZONTAL_SIZE, 8500},
                                              {WIA_IPS_MIN_VERTICAL_SIZE, 10},
                                              {WIA_IPS_MAX_VERTICAL_SIZE, 11000},
                                              {WIA_IPS_XPOS, area.left},
                                              {WIA_IPS_YPOS, area.top},
                                              {WIA_IPS_XEXTENT, area.right - area.left},
                                              {WIA_IPS_YEXTENT, area.bottom - area.top}};
    for (const auto& [id, value] : values)
        child->SetLong(id, value);
    return child;
}
