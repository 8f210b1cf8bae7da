// The module's instance handle, stored by DllMain at process attach and used to find the
// module's own file path. Null until then (the main program's path is used for null).
#pragma once

#include "platform/com_api.h"

extern HINSTANCE g_moduleHandle;
