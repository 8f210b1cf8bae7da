// Fixture of the layer check: ...but the path's source includes the map's: a two-way tie.
#include "engine/tie_path.h"
#include "engine/tie_map.h"
