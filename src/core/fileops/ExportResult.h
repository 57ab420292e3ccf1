#pragma once

#include <QString>

// The outcome of one export.
struct ExportResult {
    // Files written to the destination, by copy or by conversion.
    int copiedCount = 0;
    // Files whose first-choice name was taken and that got a numbered name.
    int renamedCount = 0;
    int failedCount = 0;
    // The destination folder as the user chose it.
    QString destination;
    // XMP sidecars brought along with the images, not counted above.
    int sidecarCount = 0;
    int failedSidecarCount = 0;

    friend bool operator==(const ExportResult&, const ExportResult&) = default;
};
