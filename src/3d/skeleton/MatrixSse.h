#pragma once
/// A 4 x 4 float matrix on a 16-byte boundary, the element of bone-matrix arrays.

#include "core/Matrix4.h"

namespace corelib {

struct alignas(16) MatrixSse_t : Matrix4_<float> {};

constexpr unsigned kMatrixSseAlignment = 16;

}  // namespace corelib
