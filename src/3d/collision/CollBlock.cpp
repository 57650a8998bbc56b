/*
 * Loads the parts of one collision block from a section file and condenses their bounds per
 * animation frame. Load clears the old state, checks the part count, lets each part read itself,
 * then has ComputeBounds merge the parts frame by frame. The block radius is the largest of the
 * merged radii.
 */
#include "3d/collision/CollBlock.h"

#include "core/Error.h"
#include "file/SectFile.h"
#include "file/SectValueReader.h"

#include <algorithm>
#include <cstdio>

namespace corelib {

void CollBlock::Reset() {
    radius = -1.0f;
    parts.Alloc(0);
    frameBounds.Alloc(0);
}

void CollBlock::Load(SectFile& file, int b) {
    Reset();
    char sectName[48];
    std::snprintf(sectName, sizeof sectName, "[CoCommon_b%d]", b);
    const int sect = file.FindSectMust(sectName);

    char value[256];
    file.GetElemMust(sect, "NParts", value, sizeof value);
    SectValueReader reader;
    int partCount = 0;
    reader.GetInt("NParts", value, &partCount);
    if (partCount < 1) {
        CoreERROR("[%s]: Wrong #parts in collision mesh.", file.GetFileName());
    }
    // Checked before the array is allocated, so a part index always fits below bit 31 of a part
    // mask.
    if (partCount > kMaxParts) {
        CoreERROR("[%s]: Too many parts (%i) in collision mesh. Max is: %i", file.GetFileName(), partCount, kMaxParts);
    }

    parts.Alloc(partCount);
    for (int p = 0; p < partCount; ++p) {
        parts[p].Load(file, p, b);
    }
    // ComputeBounds indexes the bounds of each part with part 0's frames, so a part with fewer
    // would be read past its end.
    for (int p = 1; p < partCount; ++p) {
        if (parts[p].frameCount() != parts[0].frameCount()) {
            CoreERROR("[%s]: Non-matched #frames in collision mesh.", file.GetFileName());
        }
    }
    ComputeBounds(file);
}

void CollBlock::ComputeBounds(SectFile& file) {
    if (!hasParts()) {
        radius = -1.0f;
        frameBounds.Alloc(0);
        return;
    }
    const int frames = parts[0].frameCount();
    frameBounds.Alloc(frames);
    radius = 0.0f;
    for (int f = 0; f < frames; ++f) {
        // Part 0 seeds the merge, so a block of one part keeps its exact centre radius.
        frameBounds[f] = parts[0].frameBounds[f];
        for (int p = 1; p < parts.size(); ++p) {
            Bounds::Merge(frameBounds[f], parts[p].frameBounds[f]);
        }
        radius = std::max(radius, frameBounds[f].radius);
    }
    if (!(radius > 0.0f)) {
        CoreERROR("[%s]: Sphere is too small in collision mesh.", file.GetFileName());
    }
}

}  // namespace corelib
