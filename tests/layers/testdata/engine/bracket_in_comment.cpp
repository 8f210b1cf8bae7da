// Fixture of the layer check: levels in [0, 1)
#include <filter/kb_filter_stream.h>
