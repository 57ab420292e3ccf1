#include "ShotGrouper.h"

#include "platform/FilePath.h"

#include <QHash>

namespace {

bool isShotPicture(const QString& extension)
{
    static const QSet<QString> pictures = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
                                          QStringLiteral("heic"), QStringLiteral("heif")};
    return pictures.contains(extension);
}

// The files of one folder and stem, by position in the items.
struct Group {
    qsizetype raw = -1;
    qsizetype picture = -1;
    int raws = 0;
    int pictures = 0;
    int others = 0;

    bool isShot() const { return raws == 1 && pictures == 1 && others == 0; }
};

} // namespace

namespace ShotGrouper {

QList<ImageItem> group(const QList<ImageItem>& items)
{
    QHash<QString, Group> groups;
    groups.reserve(items.size());
    QList<QString> keys;
    keys.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString extension = ImageItem::lowerCasedExtension(items[i].url);
        keys.append(FilePath::folderOf(items[i].url) + QLatin1Char('/') + items[i].stem.toLower());
        Group& group = groups[keys.last()];
        if (ImageItem::isRawExtension(extension)) {
            group.raw = i;
            ++group.raws;
        } else if (isShotPicture(extension)) {
            group.picture = i;
            ++group.pictures;
        } else {
            ++group.others;
        }
    }
    QList<ImageItem> shots;
    shots.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Group& group = groups.value(keys[i]);
        if (!group.isShot()) {
            shots.append(items[i]);
        } else if (i == group.picture) {
            ImageItem shot = items[i];
            shot.companions = {items[group.raw].url};
            shots.append(std::move(shot));
        }
    }
    return shots;
}

} // namespace ShotGrouper
