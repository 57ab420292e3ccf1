#include "ShotGrouper.h"

#include <QHash>

#include <algorithm>

namespace {

enum class Role { raw, picture, other };

Role roleOf(const QString& lowerCasedExtension)
{
    static const QSet<QString> pictures = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
                                          QStringLiteral("heic"), QStringLiteral("heif")};
    if (ImageItem::isRawExtension(lowerCasedExtension))
        return Role::raw;
    return pictures.contains(lowerCasedExtension) ? Role::picture : Role::other;
}

// The role of each file by its extension. A folder spells few extensions, so
// each spelling as written ("CR2", "cr2") is lower-cased and looked up once.
class RoleByExtension {
public:
    // `item` must outlive this object: the spelling is kept as a view into its name.
    Role of(const ImageItem& item)
    {
        // The name is the stem, a dot and the extension, or the stem alone.
        const QStringView extension = item.stem.size() < item.name.size() ? QStringView(item.name).sliced(item.stem.size() + 1)
                                                                           : QStringView();
        auto at = m_roles.constFind(extension);
        if (at == m_roles.cend())
            at = m_roles.insert(extension, roleOf(extension.toString().toLower()));
        return *at;
    }

private:
    QHash<QStringView, Role> m_roles;
};

// The stems of all items lower-cased into one buffer, without a string per
// item: an ASCII stem is folded in place, only other stems go through toLower.
class FoldedStems {
public:
    explicit FoldedStems(const QList<ImageItem>& items)
    {
        qsizetype size = 0;
        for (const ImageItem& item : items)
            size += item.stem.size();
        m_text.reserve(size);
        m_ends.reserve(items.size());
        for (const ImageItem& item : items) {
            append(item.stem);
            m_ends.append(m_text.size());
        }
    }

    QStringView operator[](qsizetype i) const
    {
        const qsizetype start = i == 0 ? 0 : m_ends[i - 1];
        return QStringView(m_text).sliced(start, m_ends[i] - start);
    }

private:
    void append(const QString& stem)
    {
        const qsizetype start = m_text.size();
        m_text += stem;
        char16_t* const text = reinterpret_cast<char16_t*>(m_text.data());
        for (qsizetype i = start; i < m_text.size(); ++i) {
            const char16_t c = text[i];
            if (c >= 0x80) {
                m_text.truncate(start);
                m_text += stem.toLower();
                return;
            }
            if (c >= u'A' && c <= u'Z')
                text[i] = c + (u'a' - u'A');
        }
    }

    QString m_text;
    QList<qsizetype> m_ends;
};

// Numbers the folders of the items. Files of one folder mostly come in a
// run, so a folder path is compared with the last one rather than hashed.
class FolderNumbers {
public:
    // `folder` must outlive this object: it is kept as a view.
    qsizetype of(QStringView folder)
    {
        if (m_last < 0 || folder != m_lastFolder) {
            auto at = m_numbers.constFind(folder);
            if (at == m_numbers.cend())
                at = m_numbers.insert(folder, m_numbers.size());
            m_lastFolder = folder;
            m_last = *at;
        }
        return m_last;
    }

private:
    QHash<QStringView, qsizetype> m_numbers;
    QStringView m_lastFolder;
    qsizetype m_last = -1;
};

// A folder and a folded stem, the stem a view into the folded stems.
struct GroupKey {
    qsizetype folder;
    QStringView stem;

    friend bool operator==(const GroupKey&, const GroupKey&) = default;
};

size_t qHash(const GroupKey& key, size_t seed) { return qHashMulti(seed, key.folder, key.stem); }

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
    const FoldedStems stems(items);
    RoleByExtension roles;
    FolderNumbers folders;
    QHash<GroupKey, qsizetype> indexByKey;
    indexByKey.reserve(items.size());
    QList<Group> groups;
    groups.reserve(items.size());
    QList<qsizetype> groupOf(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The url is the folder, a slash and the name.
        const QString& url = items[i].url;
        const QStringView folder = QStringView(url).first(std::max<qsizetype>(url.size() - items[i].name.size() - 1, 0));
        const GroupKey key{folders.of(folder), stems[i]};
        auto at = indexByKey.find(key);
        if (at == indexByKey.end()) {
            at = indexByKey.insert(key, groups.size());
            groups.append(Group{});
        }
        groupOf[i] = *at;
        Group& group = groups[*at];
        switch (roles.of(items[i])) {
        case Role::raw:
            group.raw = i;
            ++group.raws;
            break;
        case Role::picture:
            group.picture = i;
            ++group.pictures;
            break;
        case Role::other:
            ++group.others;
            break;
        }
    }
    // A folder without shots keeps its list as it is, shared rather than copied.
    if (std::none_of(groups.cbegin(), groups.cend(), [](const Group& group) { return group.isShot(); }))
        return items;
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
