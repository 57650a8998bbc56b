#pragma once
/// The parameters of one cloud type, as the cloud data file and the front generators set them.

namespace CloudsMan {

struct SCloudTypeParams {
    int levels = 0;  ///< LEVELS
    int marker = 0;
    float matDensity = 0;           ///< MAT_DENSITY: scale of every part's self-shadow
    float neighbourAbsorption = 0;  ///< NGHBR_ABSRB
    int planeDisp = 0;              ///< PLANE_DISP
    int intersect = 0;              ///< INTERSECT
    int perSquare = 0;              ///< N_PER_SQ: clouds per square
    float zToX = 0;                 ///< Z_TO_X
    float dzZRatio = 0;             ///< DZ_Z_RATIO: height step over size
    float baseRDisp = 0;            ///< BASE_R_DISP: spread of the part radii
    int tier = 0;                   ///< TIER
    int graded = 0;                 ///< graded radii flag
    float frontPartScale = 0;       ///< the middle cloud size of frontal clouds, metres
};

}  // namespace CloudsMan
