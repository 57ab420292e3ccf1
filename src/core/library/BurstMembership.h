#pragma once

#include "CullingMarks.h"

// Whether a cell belongs to a burst: it stands for a closed stack, or it is a
// frame of a stack opened in place.
inline bool belongsToBurst(const CullingMarks& marks)
{
    return marks.stackCount > 0 || marks.inOpenStack;
}
