// Fixture of the layer check: the platform reaches into the engine on line 3.
#include "platform/host/com_types.h"
#include "engine/heap_buffer.h"
