#pragma once

#include "fileops/NoReplaceRename.h"

#include <QByteArray>
#include <QString>

// A new file written under a hidden temporary name in its destination folder
// and given its final name only when complete. It never takes that name from
// another file: a file that appeared there in the meantime stays, and this one
// waits for another name. So a final name never shows a partial file, and
// nothing is replaced.
class StagedFile {
public:
    using Way = NoReplaceRename::Way;

    // Creates the temporary in `folder`, permission bits 0666 less the umask.
    explicit StagedFile(const QString& folder);
    // Removes the temporary unless it was placed.
    ~StagedFile();
    Q_DISABLE_COPY_MOVE(StagedFile)

    bool isValid() const { return !m_name.isEmpty(); }
    // Open for writing until the first place().
    int descriptor() const { return m_fd; }
    // For writers that open the file by its path.
    QString path() const;

    // Closes the file (some file systems report a failed write only there)
    // and gives it `target`'s name. False when anything fails; when a file is
    // already there errno is EEXIST and another name may be tried.
    bool place(const QString& target);

    // Starts placing with `way`, as on a file system that refuses the ones
    // before it; for tests, which cannot have every kind of file system.
    void setFirstWay(Way way) { m_firstWay = way; }

private:
    QByteArray m_name;
    int m_fd = -1;
    Way m_firstWay = Way::renameNoReplace;
};
