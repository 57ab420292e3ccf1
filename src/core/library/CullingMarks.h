#pragma once

// What the culling help says of one cell: its focus and exposure marks and,
// for a burst, where the cell stands in it.
struct CullingMarks {
    bool blurry = false;      // well below its burst's best, or below the floor standing alone
    bool best = false;        // the frame its burst keeps
    bool clippedHigh = false; // highlights blown
    bool clippedLow = false;  // shadows crushed
    int stackCount = 0;       // frames of the closed stack the cell stands for; 0 when it stands for one
    bool inOpenStack = false; // a frame of a burst opened in place

    // The cell stands for a closed stack, or is a frame of one opened in place.
    bool inBurst() const { return stackCount > 0 || inOpenStack; }

    bool operator==(const CullingMarks&) const = default;
};
