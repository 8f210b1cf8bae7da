// Fixture of the layer check: an engine source that keeps to its layer.
#include "engine/heap_buffer.h"
#include <vector>
#include "platform/com_api.h"
  #  include "heap_buffer.h"
