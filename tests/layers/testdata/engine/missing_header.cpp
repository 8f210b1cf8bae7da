// Fixture of the layer check: a file the compiler cannot read is not passed.
#include "engine/not_there.h"
