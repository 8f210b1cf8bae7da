// The page forms the product adjusts, registered in one place (page_forms.cpp): the filter,
// the tools, the fuzz targets and the docs learn of a form from it.
#pragma once

#include "engine/page_form.h"

const PageFormList& RegisteredPageForms();
