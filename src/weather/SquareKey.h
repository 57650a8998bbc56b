#pragma once
/// Square keys of the cloud field. The plane is cut into squares of one size; a square's index along an axis
/// is never 0 (x >= 0 gives 1, 2, ...; x < 0 gives -1, -2, ...). A key packs the two indices as
/// ((iy << 16) + (ix & 0xFFFF)) & 0x7FFFFFFF, so y keeps 15 bits; unpacking sign-extends both (x from 16 bits,
/// y from 15), so squares below the x axis come back as negative indices.

#include <cstdint>

namespace CloudsMan {

struct SquareIndex {
    int x = 1;
    int y = 1;
};

/// The index of a coordinate along one axis, as 16 bits.
int16_t SquareIndexOf(float coordinate, float inverseSize);
/// The key of two indices.
uint32_t PackSquareKey(int ix, int iy);
/// The key of the square that holds (x, y).
uint32_t SquareKeyOf(float x, float y, float inverseSize);
/// The indices of a key.
SquareIndex UnpackSquareKey(uint32_t key);
/// The centre of a square along one axis: (index -/+ 0.5) x size, toward zero.
float SquareCentreOf(int index, float size);
/// The index stepped by d, skipping 0.
int StepSquareIndex(int index, int d);

}  // namespace CloudsMan
