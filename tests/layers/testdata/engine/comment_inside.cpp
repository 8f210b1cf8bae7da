// Fixture of the layer check: a comment inside the include line.
#include /* the item's properties */ "filter/item_properties.h"
