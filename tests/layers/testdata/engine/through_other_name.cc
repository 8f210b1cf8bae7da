// Fixture of the layer check: a source of another name; the offence is its header's.
#include "engine/other_name.hpp"
#include "platform/com_api.h"
