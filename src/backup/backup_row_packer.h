#pragma once

#include "backup/backup_payload.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Packs the rows of a backup, member by member as the reader meets them, into the blocks of a
// BackupPayload: each value as a tag byte followed by the value, each row's member names as
// one shared shape. Used by the reader; BackupPayload::readValue() unpacks them.
class BackupRowPacker
{
public:
    // Packed forms besides the tags of BackupPayload::Kind: most texts of a backup are short and
    // most numbers small, and a backup holds hundreds of thousands of them.
    static constexpr unsigned char shortTextTag = 16;
    static constexpr unsigned char smallIntegerTag = 17;

    // A value as the parser hands it over; `text` is taken, not copied, for Text.
    struct Scalar
    {
        BackupPayload::Kind kind;
        std::int64_t integer = 0;
        std::uint64_t unsignedInteger = 0;
        double real = 0;
        std::string *text = nullptr;
    };

    explicit BackupRowPacker(BackupPayload &payload);

    void startRow();
    // The member whose value comes next.
    void setMember(const std::string &name);
    void addScalar(const Scalar &value);
    // An object other than {"bytes": text}, or an array: it fits no column.
    void addUnsupported();
    // The text of a {"bytes": text} object, decoded when the row ends.
    void addBytes(std::string &&base64);
    // The row, written into the payload's blocks. A "bytes" text that is not base64 leaves
    // the first such fault in `base64Fault`.
    BackupPayload::Row finishRow(std::optional<std::string> &base64Fault);

private:
    // A member of the row being read: its packed value in m_scratch, or, for a "bytes" text
    // still to decode, its index in m_pendingBytes.
    struct Entry
    {
        std::uint32_t name = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        std::int32_t pendingBytes = -1;

        static Entry unsupported() { return Entry { 0, 0, 0, -2 }; }
    };

    void put(const void *bytes, std::size_t size);
    void addEntry(Entry entry);
    unsigned char *allocate(std::size_t size);

    BackupPayload &m_payload;
    std::uint32_t m_memberName = 0;
    std::vector<Entry> m_entries;
    std::string m_scratch;
    std::vector<std::string> m_pendingBytes;

    std::unordered_map<std::string, std::uint32_t> m_nameIds;
    std::vector<std::uint32_t> m_shape;
    std::map<std::vector<std::uint32_t>, std::uint32_t> m_shapeIds;
    unsigned char *m_blockNext = nullptr;
    std::size_t m_blockFree = 0;
};
