#include "engine/destination_growth.h"

#include <cstring>

DestinationGrowth::DestinationGrowth(IStream* destination, ULONG64 fileBytes)
    : destination_(destination) {
    if (!destination_)
        return;
    STATSTG stat;
    std::memset(&stat, 0, sizeof(stat));
    if (FAILED(destination_->Stat(&stat, STATFLAG_NONAME)))
        return;
    if (stat.pwcsName)  // asked for no name; a stream that gives one anyway still owns none
        CoTaskMemFree(stat.pwcsName);
    if (stat.cbSize.QuadPart >= fileBytes)
        return;
    ULARGE_INTEGER size;
    size.QuadPart = fileBytes;
    if (FAILED(destination_->SetSize(size)))
        return;
    originalSize_ = stat.cbSize.QuadPart;
    grew_ = true;
}

void DestinationGrowth::Undo(ULONG64 written) {
    if (!grew_)
        return;
    grew_ = false;
    ULARGE_INTEGER size;
    size.QuadPart = written > originalSize_ ? written : originalSize_;
    destination_->SetSize(size);  // a refusal leaves the grown size: nothing more can be done
}
