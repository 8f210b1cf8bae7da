// Fixture of the layer check: a server header, which no engine file may include.
#pragma once
