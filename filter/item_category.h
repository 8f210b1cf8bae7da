// Which items the filter takes, by their category.
#pragma once

#include "platform/wia_api.h"

// True for a category of image items, an all-zero (unread) category included; false for the
// root item, folders and finished files, which the filter neither initialises for nor
// previews.
inline bool IsImageCategory(const GUID& category) {
    return !IsEqualGUID(category, WIA_CATEGORY_ROOT) &&
           !IsEqualGUID(category, WIA_CATEGORY_FINISHED_FILE) &&
           !IsEqualGUID(category, WIA_CATEGORY_FOLDER);
}
