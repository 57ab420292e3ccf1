/*
 * Works out each image copy's sidecars from the source's paths and the copy's name, and records,
 * by target path, which canonical source was copied there. fit and copy both consult that record,
 * so a sidecar that a RAW and its JPEG share is copied with the first image and then counts as
 * fitting, not as taken, for the second.
 */
#include "ExportSidecars.h"

#include "fileops/EntryAt.h"
#include "fileops/FileCopy.h"
#include "platform/FilePath.h"
#include "ratings/XMPSidecar.h"

#include <algorithm>
#include <utility>

ExportSidecars::ExportSidecars(QString destination)
    : m_destination(std::move(destination))
{
}

QList<ExportSidecars::Sidecar> ExportSidecars::sidecarsOf(const QString& source, const QString& name) const
{
    const QString copy = m_destination + QLatin1Char('/') + name;
    const QString xmp = QStringLiteral(".xmp");
    QList<Sidecar> sidecars;
    const auto add = [&](const QString& from, const QString& to) {
        if (EntryAt::isRegularFile(from))
            sidecars.append({from, FilePath::canonical(from), to});
    };
    add(XMPSidecar::location(source), XMPSidecar::location(copy));
    // A name without an extension has one sidecar name only.
    if (source + xmp != XMPSidecar::location(source))
        add(source + xmp, copy + xmp);
    return sidecars;
}

bool ExportSidecars::isCopied(const Sidecar& sidecar) const
{
    const auto copied = m_copied.constFind(sidecar.target);
    // The canonical source must match too, so a different sidecar that this export put at the same
    // target does not count as copied.
    return copied != m_copied.constEnd() && *copied == sidecar.canonicalSource;
}

bool ExportSidecars::fit(const QString& source, const QString& name) const
{
    const QList<Sidecar> sidecars = sidecarsOf(source, name);
    return std::all_of(sidecars.begin(), sidecars.end(),
                       [&](const Sidecar& sidecar) { return isCopied(sidecar) || !EntryAt::exists(sidecar.target); });
}

void ExportSidecars::copy(const QString& source, const QString& name, ExportResult& result)
{
    for (const Sidecar& sidecar : sidecarsOf(source, name)) {
        if (isCopied(sidecar))
            continue;
        const std::unique_ptr<StagedFile> copy = FileCopy::copy(sidecar.source, m_destination);
        // The sidecar is staged and then placed without replacing; a target taken meanwhile makes
        // place() fail and counts as a failed sidecar.
        if (copy && copy->place(sidecar.target)) {
            // Only a success is recorded, so a later image with the same target tries again.
            m_copied.insert(sidecar.target, sidecar.canonicalSource);
            ++result.sidecarCount;
        } else {
            ++result.failedSidecarCount;
        }
    }
}
