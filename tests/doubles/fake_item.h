// FakeItem: the tests' name for the simulated scanner item (tools/common/simulated_item.h),
// with its fault switches, and a preview's child item made from it.
//
//     ComPtr<FakeItem> item = FakeItem::Create();
//     item->SetLong(WIA_IPS_BRIGHTNESS, 100);
//     ...
//     EXPECT_EQ(item->References(), 1u);
#pragma once

#include "platform/com_ptr.h"
#include "platform/wia_api.h"
#include "tools/common/simulated_item.h"

using FakeItem = simulated::Item;
using simulated::kScanCategory;

// A preview's child item: a scan item with `brightness` and `contrast`, `dpi` in both
// directions, size limits of 0.01 to 8.5 x 11 inches, and `area` as its selected scan area.
// Empty when memory runs out.
ComPtr<FakeItem> MakePreviewChild(LONG brightness, LONG contrast, LONG dpi, const RECT& area);
