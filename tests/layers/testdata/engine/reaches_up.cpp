// Fixture of the layer check: lines 4, 6 and 7 break the engine's rule; the rest keep it.
#include "engine/heap_buffer.h"
#include "platform/com_api.h"
#include "filter/item_properties.h"
#include <vector>
#include "../server/filter_class.h"
#include "local.h"
  #  include "platform/trace.h"
