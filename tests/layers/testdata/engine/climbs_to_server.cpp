// Fixture of the layer check: a climb out of the engine's folder into the server's.
#include "../server/filter_class.h"
