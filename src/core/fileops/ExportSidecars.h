#pragma once

#include "fileops/ExportResult.h"

#include <QHash>
#include <QList>
#include <QString>

// The XMP sidecars an export brings along with its image copies: the stem's
// "IMG_1.xmp" (which a RAW and its JPEG share) and the whole name's
// "IMG_1.CR2.xmp", each named after the image's copy, so "IMG_1 (2).CR2"
// gets "IMG_1 (2).xmp" and "IMG_1 (2).CR2.xmp". Only regular files come
// along: a link or a FIFO at a sidecar's place is skipped, never followed.
// Nothing in the destination is replaced.
class ExportSidecars {
public:
    explicit ExportSidecars(QString destination);

    // Whether a copy of `source` named `name` can take its sidecars' names:
    // each is free, or already holds this export's copy of that sidecar.
    bool fit(const QString& source, const QString& name) const;

    // Copies the sidecars of `source` beside its copy `name`; one already
    // copied under the same name (a pair's shared sidecar) is not copied again.
    void copy(const QString& source, const QString& name, ExportResult& result);

private:
    struct Sidecar {
        QString source;
        QString canonicalSource;
        QString target;
    };
    QList<Sidecar> sidecarsOf(const QString& source, const QString& name) const;
    bool isCopied(const Sidecar& sidecar) const;

    QString m_destination;
    // The canonical source of each sidecar copied, by its copy's path.
    QHash<QString, QString> m_copied;
};
