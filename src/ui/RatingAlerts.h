#pragma once

#include "ratings/SidecarWriter.h"

#include <QString>

class QWidget;

// The sheets that tell the user where ratings could not be written.
namespace RatingAlerts {

// The ratings file at `path` cannot be saved; the ratings stay in memory.
void showNotSaved(QWidget* window, const QString& path);

// A folder refuses sidecars, or a sidecar is a link that is not written through.
void showSidecarProblem(QWidget* window, const SidecarWriter::Problem& problem);

} // namespace RatingAlerts
