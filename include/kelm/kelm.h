#pragma once

/// @file
/// The whole C API of kelm.
///
/// Every call runs to completion on the caller's thread. A handle serves one thread at a time; different handles share
/// nothing. Null pointers, impossible sizes and a lack of memory give a function's failure value, and its outputs are
/// then left as they were. What cannot be checked is a handle that was released, or a bare pointer to too few elements.

#include "kelm/barcode_generator.h"
#include "kelm/barcode_recognizer.h"
#include "kelm/image.h"
#include "kelm/image_quality.h"
#include "kelm/image_screener.h"
