#pragma once
/// Process-wide scale of the height field: the cell size (1.0 until set; 32 for every map) and the four
/// level-of-detail distances derived from it.

namespace land {

float scaleSize();
const float* lodDistances();
/// Sets the cell size and the distances 1.9 d, 2.2 d, 4 d and 6 d with d = sqrt(2) x 256 x size.
void setScaleSize(float size);

}  // namespace land
