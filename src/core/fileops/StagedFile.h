#pragma once

#include <QByteArray>
#include <QString>

// A new file written under a hidden temporary name in its destination folder
// and given its final name only when complete. It never takes that name from
// another file: a file that appeared there in the meantime stays, and this one
// is dropped. So a final name never shows a partial file, and nothing is replaced.
class StagedFile {
public:
    // Creates the temporary in `folder`, permission bits 0666 less the umask.
    explicit StagedFile(const QString& folder);
    // Removes the temporary unless it was placed.
    ~StagedFile();
    Q_DISABLE_COPY_MOVE(StagedFile)

    bool isValid() const { return m_fd >= 0; }
    // Open for writing until place().
    int descriptor() const { return m_fd; }
    // For writers that open the file by its path.
    QString path() const;

    // Closes the file (some file systems report a failed write only there)
    // and gives it `target`'s name. False when anything fails or a file is
    // already there; the temporary is then removed.
    bool place(const QString& target);

private:
    QByteArray m_name;
    int m_fd = -1;
};
