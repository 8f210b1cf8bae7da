// Fixture of the layer check: a platform header, included from every layer.
#pragma once
