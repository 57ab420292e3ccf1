#pragma once

#include <QHash>
#include <QMutex>

#include <list>
#include <optional>
#include <utility>

// A thread-safe memory cache bounded by an entry count and a total cost. When
// an insertion goes over either limit the least recently used entries are
// dropped; an entry that alone costs more than the limit is not kept at all.
template <typename Key, typename Value>
class BoundedCache {
public:
    BoundedCache(qsizetype countLimit, qint64 costLimit)
        : m_countLimit(countLimit)
        , m_costLimit(costLimit)
    {
    }

    BoundedCache(const BoundedCache&) = delete;
    BoundedCache& operator=(const BoundedCache&) = delete;

    // The value for `key`, which becomes the most recently used entry.
    std::optional<Value> object(const Key& key)
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_index.constFind(key);
        if (found == m_index.cend())
            return std::nullopt;
        m_entries.splice(m_entries.begin(), m_entries, *found);
        return (*found)->value;
    }

    bool contains(const Key& key) const
    {
        QMutexLocker locker(&m_mutex);
        return m_index.contains(key);
    }

    void insert(const Key& key, Value value, qint64 cost = 1)
    {
        QMutexLocker locker(&m_mutex);
        removeLocked(key);
        if (cost > m_costLimit || m_countLimit <= 0)
            return;
        m_entries.push_front(Entry{key, std::move(value), cost});
        m_index.insert(key, m_entries.begin());
        m_totalCost += cost;
        while (m_entries.size() > static_cast<size_t>(m_countLimit) || m_totalCost > m_costLimit)
            removeLocked(m_entries.back().key);
    }

    qsizetype count() const
    {
        QMutexLocker locker(&m_mutex);
        return m_index.size();
    }

    qint64 totalCost() const
    {
        QMutexLocker locker(&m_mutex);
        return m_totalCost;
    }

private:
    struct Entry {
        Key key;
        Value value;
        qint64 cost;
    };
    using Iterator = typename std::list<Entry>::iterator;

    void removeLocked(const Key& key)
    {
        const auto found = m_index.constFind(key);
        if (found == m_index.cend())
            return;
        const Iterator entry = *found;
        m_index.erase(found);
        m_totalCost -= entry->cost;
        m_entries.erase(entry);
    }

    const qsizetype m_countLimit;
    const qint64 m_costLimit;
    mutable QMutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
    QHash<Key, Iterator> m_index;
    qint64 m_totalCost = 0;
};
