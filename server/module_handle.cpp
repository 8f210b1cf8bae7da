/*
 * Defines the handle that DllMain stores and DllGetClassObject reads.
 */
#include "server/module_handle.h"

HINSTANCE g_moduleHandle = nullptr;
