/*
 * Turns the members of one row at a time into compact bytes inside a BackupPayload, and reads them
 * back. A row goes through startRow(), then setMember() and one add call per member, then
 * finishRow(). Scalars are packed into a scratch buffer at once, while "bytes" texts wait
 * undecoded; finishRow() sizes the row, finds or adds its shape and writes the values in shape
 * order. Values carry no names, so readValue() must be called in that same order. Name and shape
 * numbers are shared by all rows of one packer.
 */
#include "backup/backup_row_packer.h"

#include "backup/base64.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using Kind = BackupPayload::Kind;
using Value = BackupPayload::Value;

// Rows are packed into blocks of this size; a larger row gets a block of its own.
constexpr std::size_t blockSize = std::size_t(1) << 20;

} // namespace

BackupRowPacker::BackupRowPacker(BackupPayload &payload)
    : m_payload(payload)
{ }

// The name and shape maps are left alone, since their numbers must hold for the whole payload.
void BackupRowPacker::startRow()
{
    m_entries.clear();
    m_scratch.clear();
    m_pendingBytes.clear();
}

// A name's number is its index in the payload's m_names, so it is taken before the push: the first
// name gets 0, the second 1.
void BackupRowPacker::setMember(const std::string &name)
{
    const auto found = m_nameIds.find(name);
    if (found != m_nameIds.end()) {
        m_memberName = found->second;
        return;
    }
    const auto id = std::uint32_t(m_payload.m_names.size());
    m_payload.m_names.push_back(name);
    m_nameIds.emplace(name, id);
    m_memberName = id;
}

void BackupRowPacker::put(const void *bytes, std::size_t size)
{
    m_scratch.append(static_cast<const char *>(bytes), size);
}

// Writes the tag, then whatever the kind needs. A text of 255 bytes takes 257, with a one-byte
// length; one of 256 takes 261, with a four-byte length. The integer -5 takes two.
void BackupRowPacker::addScalar(const Scalar &value)
{
    Entry entry;
    entry.offset = std::uint32_t(m_scratch.size());
    unsigned char tag = static_cast<unsigned char>(value.kind);
    if (value.kind == Kind::Integer && value.integer >= -128 && value.integer <= 127)
        tag = smallIntegerTag;
    else if (value.kind == Kind::Text && value.text->size() <= 255)
        tag = shortTextTag;
    put(&tag, 1);
    switch (tag) {
    case smallIntegerTag: {
        const auto small = static_cast<signed char>(value.integer);
        put(&small, 1);
        break;
    }
    case shortTextTag: {
        const auto size = static_cast<unsigned char>(value.text->size());
        put(&size, 1);
        put(value.text->data(), size);
        break;
    }
    case std::uint8_t(Kind::Integer):
        put(&value.integer, sizeof value.integer);
        break;
    case std::uint8_t(Kind::Unsigned):
        put(&value.unsignedInteger, sizeof value.unsignedInteger);
        break;
    case std::uint8_t(Kind::Float):
        put(&value.real, sizeof value.real);
        break;
    case std::uint8_t(Kind::Text): {
        const auto size = std::uint32_t(value.text->size());
        put(&size, sizeof size);
        put(value.text->data(), size);
        break;
    }
    // Null, False and True are told by the tag alone.
    default:
        break;
    }
    entry.size = std::uint32_t(m_scratch.size()) - entry.offset;
    addEntry(entry);
}

void BackupRowPacker::addUnsupported()
{
    addEntry(Entry::unsupported());
}

// Decoding waits for finishRow(), so a text replaced by a repeated member is never decoded and
// cannot cause a fault.
void BackupRowPacker::addBytes(std::string &&base64)
{
    Entry entry;
    entry.pendingBytes = std::int32_t(m_pendingBytes.size());
    m_pendingBytes.push_back(std::move(base64));
    addEntry(entry);
}

// A repeated member keeps its first place and takes the later value.
void BackupRowPacker::addEntry(Entry entry)
{
    // Set here for all entries, because Entry::unsupported() leaves the name at 0.
    entry.name = m_memberName;
    for (Entry &existing : m_entries) {
        if (existing.name == entry.name) {
            // The old value's bytes stay in the scratch buffer but are not copied, as finishRow()
            // goes by the entries.
            existing = entry;
            return;
        }
    }
    m_entries.push_back(entry);
}

// Whatever is left of the old block is given up when a row does not fit. A 3 MiB row gets a block
// of exactly its size, so the next row with members opens another. Size 0 never opens a block, so
// the result may be null; an empty row has no values to read.
unsigned char *BackupRowPacker::allocate(std::size_t size)
{
    if (m_blockFree < size) {
        const std::size_t capacity = std::max(blockSize, size);
        m_payload.m_blocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(capacity));
        m_blockNext = m_payload.m_blocks.back().get();
        m_blockFree = capacity;
    }
    unsigned char *start = m_blockNext;
    m_blockNext += size;
    m_blockFree -= size;
    return start;
}

// The sizes summed here must match what the second loop writes: 5 bytes for a "bytes" value (tag
// and index), 1 for an unsupported one, the packed size for the rest.
BackupPayload::Row BackupRowPacker::finishRow(std::optional<std::string> &base64Fault)
{
    m_shape.clear();
    std::size_t size = 0;
    for (const Entry &entry : m_entries) {
        m_shape.push_back(entry.name);
        size += entry.pendingBytes >= 0 ? 1 + sizeof(std::uint32_t)
            : entry.pendingBytes == -2  ? 1
                                        : entry.size;
    }
    // The order of names is part of the shape: rows with id, name and with name, id get two
    // shapes.
    auto shape = m_shapeIds.find(m_shape);
    if (shape == m_shapeIds.end()) {
        shape = m_shapeIds.emplace(m_shape, std::uint32_t(m_payload.m_shapes.size())).first;
        m_payload.m_shapes.push_back(m_shape);
    }

    unsigned char *out = allocate(size);
    // Keeps the row's start before `out` moves on.
    const BackupPayload::Row row { out, shape->second };
    for (const Entry &entry : m_entries) {
        if (entry.pendingBytes == -2) {
            *out++ = static_cast<unsigned char>(Kind::Unsupported);
        } else if (entry.pendingBytes >= 0) {
            std::string &text = m_pendingBytes[std::size_t(entry.pendingBytes)];
            std::optional<QByteArray> bytes = Base64::decode(text);
            // Frees the encoded text at once, so a row with several large values does not hold
            // them all in both forms.
            text = std::string();
            if (!bytes && !base64Fault)
                base64Fault = "Dati base64 non validi in \"" + m_payload.m_names[entry.name] + "\"";
            // A failed decode still stores an empty blob, so that the index written below refers
            // to an entry.
            const auto index = std::uint32_t(m_payload.m_blobs.size());
            m_payload.m_blobs.push_back(bytes.value_or(QByteArray()));
            *out++ = static_cast<unsigned char>(Kind::Bytes);
            // Copied bytewise because values follow one another without alignment.
            std::memcpy(out, &index, sizeof index);
            out += sizeof index;
        } else {
            std::memcpy(out, m_scratch.data() + entry.offset, entry.size);
            out += entry.size;
        }
    }
    return row;
}

// Leaves `cursor` just past the value, where the next member's tag stands. Texts and bytes come
// back as views into the payload's storage, not as copies.
BackupPayload::Value BackupPayload::readValue(const unsigned char *&cursor) const
{
    Value value;
    const unsigned char tag = *cursor++;
    if (tag == BackupRowPacker::smallIntegerTag) {
        value.kind = Kind::Integer;
        // The cast restores the sign: the byte 251 becomes -5.
        value.integer = static_cast<signed char>(*cursor++);
        return value;
    }
    if (tag == BackupRowPacker::shortTextTag) {
        value.kind = Kind::Text;
        const std::size_t size = *cursor++;
        value.data = std::string_view(reinterpret_cast<const char *>(cursor), size);
        cursor += size;
        return value;
    }
    value.kind = static_cast<Kind>(tag);
    const auto take = [&cursor](void *out, std::size_t size) {
        std::memcpy(out, cursor, size);
        cursor += size;
    };
    switch (value.kind) {
    case Kind::Integer:
        take(&value.integer, sizeof value.integer);
        break;
    case Kind::Unsigned:
        take(&value.unsignedInteger, sizeof value.unsignedInteger);
        break;
    case Kind::Float:
        take(&value.real, sizeof value.real);
        break;
    case Kind::Text: {
        std::uint32_t size;
        take(&size, sizeof size);
        value.data = std::string_view(reinterpret_cast<const char *>(cursor), size);
        cursor += size;
        break;
    }
    case Kind::Bytes: {
        std::uint32_t index;
        take(&index, sizeof index);
        const QByteArray &bytes = m_blobs[index];
        value.data = std::string_view(bytes.constData(), std::size_t(bytes.size()));
        break;
    }
    // The remaining kinds have nothing after the tag.
    default:
        break;
    }
    return value;
}
