// ReferencesOf (see fake_app_callback.h).
#include "tests/doubles/fake_app_callback.h"

ULONG ReferencesOf(IUnknown* object) {
    if (!object)
        return 0;
    object->AddRef();
    return object->Release();
}
