#pragma once
/// A rectangle of four floats: the corners (x1, y1) and (x2, y2). A plain value without operations.

struct RECTF {
    float x1, y1, x2, y2;
};
