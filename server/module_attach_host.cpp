// Part of the host build's shared object only: the loader there knows no DllMain, so the
// module calls it itself when it is loaded, with an address inside the module as its
// handle (the host's GetModuleFileNameW finds the module from any address inside it).
#include "platform/shell_api.h"
#include "server/entry_points.h"

namespace {

struct AttachAtLoad {
    AttachAtLoad() {
        DllMain(reinterpret_cast<HINSTANCE>(const_cast<char*>(&kAnchor)), DLL_PROCESS_ATTACH,
                nullptr);
    }
    static const char kAnchor;
};
const char AttachAtLoad::kAnchor = 0;

const AttachAtLoad attachAtLoad;

}  // namespace
