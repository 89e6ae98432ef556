#pragma once

#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

// A small map from text keys to values that keeps insertion order. Sheets hold
// at most a few hundred keys, so a linear scan beats hashing and keeps order for free.
template<typename V> class OrderedMap
{
public:
    using Entry = std::pair<QString, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;
    using iterator = typename std::vector<Entry>::iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries)
    {
        for (const auto &entry : entries)
            insertOrAssign(entry.first, entry.second);
    }

    const V *find(QStringView key) const
    {
        auto it = std::find_if(
            m_entries.begin(), m_entries.end(), [key](const Entry &e) { return e.first == key; });
        return it == m_entries.end() ? nullptr : &it->second;
    }
    V *find(QStringView key)
    {
        auto it = std::find_if(
            m_entries.begin(), m_entries.end(), [key](const Entry &e) { return e.first == key; });
        return it == m_entries.end() ? nullptr : &it->second;
    }
    bool contains(QStringView key) const { return find(key) != nullptr; }

    // Replaces the value of an existing key in place, otherwise appends.
    V &insertOrAssign(const QString &key, V value)
    {
        if (V *existing = find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        m_entries.emplace_back(key, std::move(value));
        return m_entries.back().second;
    }

    // Appends without looking for the key: for loaders whose keys are already unique.
    void appendUnique(QString key, V value) { m_entries.emplace_back(std::move(key), std::move(value)); }

    bool remove(QStringView key)
    {
        auto it = std::find_if(
            m_entries.begin(), m_entries.end(), [key](const Entry &e) { return e.first == key; });
        if (it == m_entries.end())
            return false;
        m_entries.erase(it);
        return true;
    }

    void reserve(std::size_t n) { m_entries.reserve(n); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }

    bool operator==(const OrderedMap &other) const = default;

private:
    std::vector<Entry> m_entries;
};
