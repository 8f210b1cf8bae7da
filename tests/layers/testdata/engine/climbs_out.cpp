// Fixture of the layer check: a climb out of the tree.
#include "../../outside/climbed_to.h"
