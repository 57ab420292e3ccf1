#include "TypeRegistry.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMutex>

namespace TypeRegistry {

bool isImageExtension(const QString& extension)
{
    static QMutex lock;
    static QHash<QString, bool> answers;
    {
        QMutexLocker locker(&lock);
        const auto found = answers.constFind(extension);
        if (found != answers.constEnd())
            return *found;
    }
    // Outside the lock: the MIME database is thread-safe and the first lookup is slow.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension,
                                                           QMimeDatabase::MatchExtension);
    const bool isImage = type.isValid() && type.name().startsWith(QLatin1String("image/"));
    QMutexLocker locker(&lock);
    answers.insert(extension, isImage);
    return isImage;
}

} // namespace TypeRegistry
