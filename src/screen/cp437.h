// The code-page-437 glyph table lives in the text layer (core/cp437.h), where
// display texts are converted; the screen layer's name for it stays.
#pragma once

#include "core/cp437.h"
