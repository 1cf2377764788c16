#pragma once

#include <cstdint>

#include "barcode/linear/ScanLine.h"
#include "math/Matrix.h"

namespace kelm::linear {

/// A stretch of a row, to be read from `origin` in `direction`, 1 or -1. Its last pixel lies `length` from the first.
struct LinePath {
    Point2D origin;
    int direction = 1;
    int length = 0;
};

/// Fills `line` with the runs along `path`. For a column, pass the transposed image.
///
/// A line leaves a tilted symbol through its side, and then meets a run much longer than those before it. If it has
/// `leastRunsToJump` runs by then, at least six, it follows one of the last bars back into the symbol and goes on from
/// there in another row.
///
/// The pixels on the image's border start no run, and the last run counts to the end of the path. There are no runs
/// when the path is shorter than 2, when its second pixel is not inside the border, or when they would not all fit.
void collectRuns(MatrixView<uint8_t> binary, LinePath path, int leastRunsToJump, ScanLine& line);

}  // namespace kelm::linear
