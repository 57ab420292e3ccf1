#pragma once

// The backing scale of the display thumbnails are made for.
namespace DisplayScale {

// The primary screen's device pixel ratio, or 2.0 when there is no screen
// (headless runs make thumbnails for the common high-density case). Main thread.
double current();

// The ratio times 100, rounded to the nearest integer, halves away from zero:
// 100 on a 1× screen, 150 on a 1.5× screen, 200 on a 2× screen.
int band(double ratio);

} // namespace DisplayScale
