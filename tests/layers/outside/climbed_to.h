// Fixture of the layer check: a header outside the fixture's tree, reached by climbing out.
#pragma once
