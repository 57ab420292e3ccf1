/*
 * Reports the primary screen's pixel ratio and turns a ratio into integer hundredths, so 1.25
 * gives 125.
 */
#include "DisplayScale.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace DisplayScale {

double current()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 2.0;
}

int band(double ratio) { return static_cast<int>(std::lround(ratio * 100.0)); }

} // namespace DisplayScale
