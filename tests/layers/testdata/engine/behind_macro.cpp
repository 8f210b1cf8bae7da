// Fixture of the layer check: the included name comes from a macro.
#define STREAM_HEADER "filter/kb_filter_stream.h"
#include STREAM_HEADER
