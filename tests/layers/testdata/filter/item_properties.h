// Fixture of the layer check: a filter header, which no engine file may include.
#pragma once
