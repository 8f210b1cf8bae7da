// Fixture of the layer check: a header of another name that includes the filter.
#pragma once
#include "filter/kb_filter_stream.h"
