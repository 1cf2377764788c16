#pragma once

#include "core/SmallVector.h"

namespace kelm {

/// Real roots of a polynomial.
using RootList = SmallVector<double, 8>;

}  // namespace kelm
