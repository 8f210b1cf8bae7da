// Fixture of the layer check: the platform reaches into the engine.
#include "platform/com_api.h"
#include "engine/heap_buffer.h"
