#include "ShotGrouper.h"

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
    // One hash look-up per file: each file notes its group's index.
    QHash<QString, qsizetype> indexByKey;
    indexByKey.reserve(items.size());
    QList<Group> groups;
    QList<qsizetype> groupOf(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ImageItem& item = items[i];
        const QStringView folder = QStringView(item.url).first(std::max<qsizetype>(item.url.lastIndexOf(QLatin1Char('/')), 0));
        QString key = item.stem.toLower();
        key += QChar(0);
        key += folder;
        auto at = indexByKey.find(key);
        if (at == indexByKey.end()) {
            at = indexByKey.insert(std::move(key), groups.size());
            groups.append(Group{});
        }
        groupOf[i] = *at;
        Group& group = groups[*at];
        const QString extension = ImageItem::lowerCasedExtension(item.url);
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
        const Group& group = groups[groupOf[i]];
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
