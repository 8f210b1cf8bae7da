// Fixture of the layer check: an engine header that keeps to its layer.
#pragma once
#include "platform/com_api.h"
