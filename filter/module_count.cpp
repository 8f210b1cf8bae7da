/*
 * Defines the counter, zero at start, that each ModuleObjectCount raises and lowers.
 */
#include "filter/module_count.h"

LONG volatile g_moduleRefCount = 0;
