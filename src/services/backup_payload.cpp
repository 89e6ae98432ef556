/*
 * Turns the JSON text of a backup into rows packed in memory and answers lookups on them by sheet.
 * The constructor checks the encoding, then lets a streaming parser drive BackupPayloadReader,
 * which writes packed values straight into the payload's name, shape, block and blob stores and
 * keeps the row lists and faults of each table. Once reading ends, the constructor checks the
 * tables, takes the sheets, technician and identity fields from them, and groups child rows by
 * sheet. Lookups decode values on demand, so the packing code and readValue must agree byte for
 * byte. The string views handed out point into storage the payload owns and are valid only as long
 * as it is.
 */
#include "services/backup_payload.h"

#include "database/schema_names.h"
#include "models/utf8.h"
#include "services/base64.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

using namespace Schema;
using Kind = BackupPayload::Kind;
using Value = BackupPayload::Value;
using Row = BackupPayload::Row;

// A backup nests four levels: the payload, a table, a row and a "bytes" object. Anything much
// deeper is not a backup, and refusing it early keeps every later walk shallow.
constexpr int maxDepth = 64;
// Rows are packed into blocks of this size; a larger row gets a block of its own.
constexpr std::size_t blockSize = std::size_t(1) << 20;
// Progress is reported when the reading has advanced by this share of the text.
constexpr double progressStep = 0.01;

// Packed forms besides the tags of BackupPayload::Kind: most texts of a backup are short and
// most numbers small, and a backup holds hundreds of thousands of them.
constexpr unsigned char shortTextTag = 16;
// Both short tags share the tag byte with the values of Kind, so they must differ from every one
// of those, or readValue would take a short form for an ordinary value.
constexpr unsigned char smallIntegerTag = 17;

[[noreturn]] void fail(const std::string &message)
{
    throw std::runtime_error(message);
}

[[noreturn]] void typeError(std::string_view member, const char *expected)
{
    fail("Valore non valido per \"" + std::string(member) + "\": atteso " + expected);
}

// A pointer into the text that leaves where it stands in `position`, so that the reader, fed by
// the parser's own copy of it, can tell how far the parse has come.
class TextCursor
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    // Copies made by the parser share the same `position` target, so an advance of whichever copy
    // is doing the reading shows up in the reader.
    TextCursor(const char *at, const char **position)
        : m_at(at)
        , m_position(position)
    { }
    reference operator*() const { return *m_at; }
    TextCursor &operator++()
    {
        *m_position = ++m_at;
        return *this;
    }
    TextCursor operator++(int)
    {
        TextCursor before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TextCursor &other) const { return m_at == other.m_at; }

private:
    const char *m_at;
    const char **m_position;
};

// The values serve as indexes into `tables` and into the reader's m_tables, so their order must
// match `tables`. Fields, Checks and Assessments must also stay adjacent, because the constructor
// reaches the child tables as Fields plus 0, 1 and 2.
enum class Table { Sheets, Fields, Checks, Assessments, Settings, None };

Table tableNamed(std::string_view name)
{
    for (int i = 0; i < int(std::size(tables)); ++i) {
        if (name == tables[i])
            return Table(i);
    }
    return Table::None;
}

} // namespace

// Reads the payload's text event by event. Only the values of rows are kept, packed as a tag
// byte followed by the value; every other container is skipped as it streams past, so nothing
// grows with the depth of the text but a counter.
class BackupPayloadReader
{
public:
    using Json = nlohmann::json;

    // Faults are recorded here instead of stopping the parse, because a fault in the checks or
    // assessments must surface only when children() is called for that table. Only syntax errors
    // and excessive depth end the reading early.
    struct TableState
    {
        bool present = false;
        bool isArray = false;
        bool holdsNonObject = false;
        // The first fault met in the table, naming the member at fault; later ones leave it
        // unchanged.
        std::optional<std::string> base64Fault;
        std::vector<Row> rows;
    };

    // The text and the progress callback are held by pointer and reference, not copied, so both
    // must stay alive until read() returns.
    BackupPayloadReader(
        BackupPayload &payload, std::string_view text, const BackupPayload::Progress &progress)
        : m_payload(payload)
        , m_progress(progress)
        , m_begin(text.data())
        , m_size(text.size())
        , m_position(text.data())
    { }

    void read()
    {
        const TextCursor first(m_begin, &m_position);
        const TextCursor last(m_begin + m_size, &m_position);
        // A false result comes either from parse_error or from open() refusing the depth, and both
        // set m_error first, so the message is filled in here.
        if (!Json::sax_parse(first, last, this))
            fail(m_error);
        // Both flags start out false, so a missing "format" is refused in the same way as a wrong
        // one. They are looked at only after the whole text has been parsed, since a later
        // "format" replaces an earlier one.
        if (!m_rootIsObject || !m_formatIsOne)
            fail("Formato del backup non valido");
    }

    TableState &table(Table table) { return m_tables[std::size_t(table)]; }

    // The parser's callbacks.
    bool null() { return scalar(Kind::Null); }
    bool boolean(bool value) { return scalar(value ? Kind::True : Kind::False); }
    bool number_integer(Json::number_integer_t value)
    {
        Scalar s { Kind::Integer };
        s.integer = value;
        return scalar(s);
    }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        Scalar s { Kind::Unsigned };
        s.unsignedInteger = value;
        return scalar(s);
    }
    bool number_float(Json::number_float_t value, const Json::string_t &)
    {
        Scalar s { Kind::Float };
        s.real = value;
        return scalar(s);
    }
    bool string(Json::string_t &value)
    {
        Scalar s { Kind::Text };
        s.text = &value;
        return scalar(s);
    }
    // JSON text has no binary values, so the parser does not call this; the handler interface
    // still requires it.
    bool binary(Json::binary_t &) { return true; }

    // What a key means depends on the depth: at 1 it names a table or "format", at 3 a member of a
    // row, at 4 a member of an object inside a row. The name set at depth 3 stays in force while
    // depth 4 is read, which lets addEntry label the entry when the inner object closes.
    bool key(Json::string_t &name)
    {
        if (skipping())
            return true;
        if (m_depth == 1) {
            m_topMember = name == "format"        ? TopMember::Format
                : tableNamed(name) != Table::None ? TopMember::Table
                                                  : TopMember::Other;
            m_currentTable = tableNamed(name);
        } else if (m_depth == 3) {
            m_memberName = intern(name);
        } else if (m_depth == 4) {
            m_bytesKey = name == "bytes";
        }
        return true;
    }

    bool start_object(std::size_t)
    {
        // The depth goes up before the switch, so each case sees the depth of the object just
        // opened: 1 is the root, 3 is a row. A skipped object must be counted too, or close()
        // could not tell where the skipping ends.
        if (!open())
            return false;
        if (skipping())
            return true;
        switch (m_depth) {
        case 1:
            m_rootIsObject = true;
            break;
        // A table must be an array, so an object in its place is noted as present but not an
        // array, and its content is skipped. An object as "format" cannot equal 1.
        case 2:
            if (m_topMember == TopMember::Format)
                m_formatIsOne = false;
            else if (m_topMember == TopMember::Table)
                resetTable(false);
            skip();
            break;
        // A new row starts with empty buffers, since offsets in m_scratch and indexes in
        // m_pendingBytes count from the start of the row.
        case 3:
            m_entries.clear();
            m_scratch.clear();
            m_pendingBytes.clear();
            break;
        case 4:
            m_bytesKey = false;
            m_bytesText.reset();
            break;
        // An object given as the value of "bytes" also cancels a text read earlier under the same
        // key: in {"bytes": "QQ==", "bytes": {}} the later value counts, and the member ends up
        // unsupported.
        default:
            if (m_bytesKey)
                m_bytesText.reset();
            skip();
            break;
        }
        return true;
    }

    bool end_object()
    {
        // This has to run before close(), while m_depth still tells a row from an object inside
        // it. An object that is being skipped still counts as skipped here, so it commits nothing.
        if (!skipping()) {
            if (m_depth == 3)
                commitRow();
            else if (m_depth == 4)
                endMemberObject();
        }
        close();
        return true;
    }

    bool start_array(std::size_t)
    {
        if (!open())
            return false;
        if (skipping())
            return true;
        switch (m_depth) {
        case 1:
            m_rootIsObject = false;
            skip();
            break;
        case 2:
            // The one array whose elements are read: skipping stays off, so the objects in it
            // arrive at depth 3 as rows.
            if (m_topMember == TopMember::Table) {
                resetTable(true);
                break;
            }
            if (m_topMember == TopMember::Format)
                m_formatIsOne = false;
            skip();
            break;
        case 3:
            table(m_currentTable).holdsNonObject = true;
            skip();
            break;
        // An array as a row's member is stored as unsupported at once, because end_array only
        // closes the level and would not add the entry later.
        case 4:
            addEntry(Entry::unsupported());
            skip();
            break;
        default:
            if (m_bytesKey)
                m_bytesText.reset();
            skip();
            break;
        }
        return true;
    }

    bool end_array()
    {
        close();
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
    {
        // Returning false makes sax_parse return false as well, and read() then throws this
        // message.
        m_error = std::string("Backup non leggibile: ") + error.what();
        return false;
    }

private:
    enum class TopMember { Other, Format, Table };

    struct Scalar
    {
        Kind kind;
        std::int64_t integer = 0;
        std::uint64_t unsignedInteger = 0;
        double real = 0;
        Json::string_t *text = nullptr;
    };

    // A member of the row being read: its packed value in m_scratch, or, for a "bytes" text
    // still to decode, its index in m_pendingBytes.
    struct Entry
    {
        std::uint32_t name = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        // Zero or more is an index into m_pendingBytes, -1 means the value is packed in m_scratch,
        // and -2 marks a value of unsupported form, which takes a tag byte alone.
        std::int32_t pendingBytes = -1;

        static Entry unsupported() { return Entry { 0, 0, 0, -2 }; }
    };

    bool skipping() const { return m_skipFrom >= 0; }
    // Remembers the depth of the container to pass over. If an unknown member opens an array at
    // depth 2, m_skipFrom becomes 2; containers inside it close at 3 or deeper and change nothing,
    // and the close at 2 sets it back to -1.
    void skip() { m_skipFrom = m_depth; }

    bool open()
    {
        // Skipped containers count as well: the 64th open level is accepted and the 65th ends the
        // parse.
        if (++m_depth > maxDepth) {
            m_error = "Backup non leggibile: dati annidati oltre " + std::to_string(maxDepth) + " livelli";
            return false;
        }
        return true;
    }
    void close()
    {
        if (m_skipFrom == m_depth)
            m_skipFrom = -1;
        --m_depth;
    }

    bool scalar(Kind kind) { return scalar(Scalar { kind }); }
    bool scalar(const Scalar &value)
    {
        if (skipping())
            return true;
        // The depth tells what the scalar is: the root itself at 0, a value of the root object at
        // 1, a table element at 2, a row's member at 3 and a value in a member object at 4. Deeper
        // containers are always skipped, so no case is needed for them.
        switch (m_depth) {
        case 0:
            m_rootIsObject = false;
            break;
        case 1:
            if (m_topMember == TopMember::Format)
                m_formatIsOne = isOne(value);
            else if (m_topMember == TopMember::Table)
                resetTable(false);
            break;
        case 2:
            table(m_currentTable).holdsNonObject = true;
            break;
        case 3:
            addScalar(value);
            break;
        case 4:
            // Other keys of the object are ignored, so {"bytes": "QQ==", "n": 1} still counts as
            // bytes. The parser hands over its string as modifiable, so a long base64 text is
            // moved rather than copied.
            if (m_bytesKey) {
                if (value.kind == Kind::Text)
                    m_bytesText = std::move(*value.text);
                else
                    m_bytesText.reset();
            }
            break;
        }
        return true;
    }

    // The number may be written as 1 or 1.0, since the parser reports these as different kinds.
    // The text "1" and true do not pass.
    static bool isOne(const Scalar &value)
    {
        switch (value.kind) {
        case Kind::Integer:
            return value.integer == 1;
        case Kind::Unsigned:
            return value.unsignedInteger == 1;
        case Kind::Float:
            return value.real == 1.0;
        default:
            return false;
        }
    }

    // A member repeated in a table restarts it: the last one counts, as in a parsed document.
    void resetTable(bool isArray)
    {
        TableState &state = table(m_currentTable);
        // Faults go along with the rows: a table given first as 5 and then as [] ends up valid and
        // empty. Bytes already packed for the dropped rows stay in the payload's blocks, with no
        // row pointing to them.
        state = TableState();
        state.present = true;
        state.isArray = isArray;
    }

    std::uint32_t intern(const std::string &name)
    {
        const auto found = m_nameIds.find(name);
        if (found != m_nameIds.end())
            return found->second;
        // The id is the position in m_names, so names may only be appended: moving one would
        // change the meaning of shapes already stored.
        const auto id = std::uint32_t(m_payload.m_names.size());
        m_payload.m_names.push_back(name);
        m_nameIds.emplace(name, id);
        return id;
    }

    void put(const void *bytes, std::size_t size)
    {
        m_scratch.append(static_cast<const char *>(bytes), size);
    }

    void addScalar(const Scalar &value)
    {
        Entry entry;
        entry.offset = std::uint32_t(m_scratch.size());
        // Picks the shortest form that holds the value. The integer -5 takes two bytes, the tag
        // and one for the value, while -300 takes nine. A text of 255 bytes takes 257, and one of
        // 256 takes 261, because its length then needs four bytes.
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
        // Null, true and false are told by the tag alone.
        default:
            break;
        }
        // Measured from what was written, so the size covers the tag and any length prefix, and
        // commitRow can copy the entry as one piece.
        entry.size = std::uint32_t(m_scratch.size()) - entry.offset;
        addEntry(entry);
    }

    void endMemberObject()
    {
        // No text is left when the object had no "bytes" member or when the last one was not text.
        if (!m_bytesText) {
            addEntry(Entry::unsupported());
            return;
        }
        Entry entry;
        entry.pendingBytes = std::int32_t(m_pendingBytes.size());
        // Decoding waits until the row is complete, so a text replaced by a later member of the
        // same name is never decoded and cannot raise a fault.
        m_pendingBytes.push_back(std::move(*m_bytesText));
        m_bytesText.reset();
        addEntry(entry);
    }

    // A repeated member keeps its first place and takes the later value.
    void addEntry(Entry entry)
    {
        entry.name = m_memberName;
        // With {"a": 1, "b": 2, "a": 3} the entries end as a = 3, b = 2. The bytes of the replaced
        // value stay in m_scratch but no entry refers to them, so they are not copied into the
        // row.
        for (Entry &existing : m_entries) {
            if (existing.name == entry.name) {
                existing = entry;
                return;
            }
        }
        m_entries.push_back(entry);
    }

    unsigned char *allocate(std::size_t size)
    {
        // Blocks are never resized, so addresses already given to rows stay valid. With 100 bytes
        // free and 300 wanted, a new block is started and the 100 are left unused. A row above the
        // block size fills its own block exactly, so the next row that needs space starts another.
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

    void commitRow()
    {
        TableState &state = table(m_currentTable);
        // The shape is the list of name ids in member order. Rows with the same members in the
        // same order share one stored shape, so a row needs only its address and a shape number;
        // the same members in another order make a second shape.
        m_shape.clear();
        std::size_t size = 0;
        for (const Entry &entry : m_entries) {
            m_shape.push_back(entry.name);
            // These sizes must equal what the loop below writes: five bytes for a blob, being the
            // tag and a four-byte index, one for an unsupported value, and the measured size for
            // the rest. A mismatch would run into the next row's space.
            size += entry.pendingBytes >= 0 ? 1 + sizeof(std::uint32_t)
                : entry.pendingBytes == -2  ? 1
                                            : entry.size;
        }
        auto shape = m_shapeIds.find(m_shape);
        if (shape == m_shapeIds.end()) {
            shape = m_shapeIds.emplace(m_shape, std::uint32_t(m_payload.m_shapes.size())).first;
            m_payload.m_shapes.push_back(m_shape);
        }

        // An empty object asks for zero bytes, so its address may be null if no block exists yet;
        // its shape lists no names, so there is nothing to decode.
        unsigned char *out = allocate(size);
        state.rows.push_back(Row { out, shape->second });
        for (const Entry &entry : m_entries) {
            if (entry.pendingBytes == -2) {
                *out++ = static_cast<unsigned char>(Kind::Unsupported);
            } else if (entry.pendingBytes >= 0) {
                std::optional<QByteArray> bytes
                    = Base64::decode(m_pendingBytes[std::size_t(entry.pendingBytes)]);
                // A failed decoding still stores an empty blob, so the row keeps its layout. The
                // fault recorded here makes checkTable refuse the table before its rows are used.
                if (!bytes && !state.base64Fault) {
                    state.base64Fault = "Dati base64 non validi in \"" + m_payload.m_names[entry.name] + "\"";
                }
                const auto index = std::uint32_t(m_payload.m_blobs.size());
                m_payload.m_blobs.push_back(bytes.value_or(QByteArray()));
                *out++ = static_cast<unsigned char>(Kind::Bytes);
                // Values are packed without alignment, so the index has to be copied bytewise,
                // here and in readValue.
                std::memcpy(out, &index, sizeof index);
                out += sizeof index;
            } else {
                std::memcpy(out, m_scratch.data() + entry.offset, entry.size);
                out += entry.size;
            }
        }
        reportProgress();
    }

    void reportProgress()
    {
        if (!m_progress || m_size == 0)
            return;
        const double done = double(m_position - m_begin) / double(m_size);
        // Called after a committed row and only once another hundredth of the text has gone by:
        // with 5,000,000 bytes, at least 50,000 apart. A last call with exactly 1 is therefore not
        // guaranteed.
        if (done - m_reported >= progressStep) {
            m_reported = done;
            m_progress(done);
        }
    }

    BackupPayload &m_payload;
    const BackupPayload::Progress &m_progress;
    const char *const m_begin;
    const std::size_t m_size;
    // Moved by the cursors during the parse, not by the reader itself; reportProgress compares it
    // with m_begin.
    const char *m_position;
    double m_reported = 0;
    std::string m_error;

    int m_depth = 0;
    int m_skipFrom = -1;
    bool m_rootIsObject = false;
    bool m_formatIsOne = false;
    TopMember m_topMember = TopMember::Other;
    Table m_currentTable = Table::None;
    // One slot more than the names in `tables`, so that Table::None has an index of its own.
    std::array<TableState, std::size(tables) + 1> m_tables;

    std::uint32_t m_memberName = 0;
    bool m_bytesKey = false;
    std::optional<std::string> m_bytesText;
    std::vector<Entry> m_entries;
    std::string m_scratch;
    std::vector<std::string> m_pendingBytes;

    std::unordered_map<std::string, std::uint32_t> m_nameIds;
    std::vector<std::uint32_t> m_shape;
    // Ordered rather than hashed, because the standard library has no hash for a vector.
    std::map<std::vector<std::uint32_t>, std::uint32_t> m_shapeIds;
    unsigned char *m_blockNext = nullptr;
    std::size_t m_blockFree = 0;
};

namespace {

using TableState = BackupPayloadReader::TableState;

// The table as an array of objects whose "bytes" members hold valid base64.
void checkTable(const TableState &table)
{
    // A missing table and one that is not an array give the same message.
    if (!table.present || !table.isArray)
        fail("Backup incompleto");
    if (table.holdsNonObject)
        fail("Dati non validi");
    if (table.base64Fault)
        fail(*table.base64Fault);
}

} // namespace

BackupPayload::BackupPayload(QByteArray text, const Progress &progress)
{
    const std::string_view view(text.constData(), std::size_t(text.size()));
    if (!Utf8::isValid(view))
        fail("Backup non leggibile: il testo non è UTF-8 valido");
    BackupPayloadReader reader(*this, view, progress);
    reader.read();
    // Drops this reference to the text before the tables are worked on, since the rows hold their
    // own packed copies. From here on only the reader's tables may be used, as its pointers into
    // the text may no longer be valid.
    text = QByteArray();

    // A text member: absent or null gives none, anything but text is an error.
    const auto optionalText
        = [this](const Row &row, std::string_view name) -> std::optional<std::string_view> {
        // Throws on a number or any other kind, where textMember below gives none. Use this one
        // where a wrong type must refuse the backup.
        const std::optional<Value> value = member(row, name);
        if (!value || value->kind == Kind::Null)
            return std::nullopt;
        if (value->kind != Kind::Text)
            typeError(name, "testo");
        return value->data;
    };
    // A member that is text, or none; rows whose "athlete_id" is not text belong to no sheet.
    const auto textMember = [this](const Row &row, std::string_view name) -> std::optional<std::string_view> {
        const std::optional<Value> value = member(row, name);
        if (!value || value->kind != Kind::Text)
            return std::nullopt;
        return value->data;
    };
    // The value of the first settings row with this key, "" when there is none or it is null.
    const auto setting = [&](const TableState &settings, std::string_view key) {
        for (const Row &row : settings.rows) {
            // The first row with the key decides, even when its value is null and a later row has
            // a text. A value that is neither text nor null throws. Rows whose key is not text
            // never match.
            if (textMember(row, Settings::settingKey) == key)
                return std::string(optionalText(row, Settings::value).value_or(std::string_view()));
        }
        return std::string();
    };

    TableState &sheets = reader.table(Table::Sheets);
    TableState &fields = reader.table(Table::Fields);
    TableState &settings = reader.table(Table::Settings);
    // These three are needed for the merge to start, so their faults throw here. The checks and
    // assessments are tested further down, where a fault is only stored.
    checkTable(sheets);
    checkTable(fields);
    checkTable(settings);

    m_technician = { setting(settings, SettingKeys::technicianFirstName),
        setting(settings, SettingKeys::technicianLastName) };

    m_sheets.reserve(sheets.rows.size());
    for (const Row &row : sheets.rows) {
        const std::optional<Value> id = member(row, Sheets::id);
        if (!id || id->kind == Kind::Null)
            fail("Scheda non valida");
        if (id->kind != Kind::Text)
            typeError(Sheets::id, "testo");
        // The views in a Sheet point into the packed rows, so they outlast the reader and its row
        // lists.
        const std::optional<std::string_view> authorFirst = optionalText(row, Sheets::authorFirstName);
        m_sheets.push_back({ row, id->data, authorFirst, optionalText(row, Sheets::authorLastName) });
    }
    sheets.rows = {};

    for (const Row &row : fields.rows) {
        // Read before the owner is looked at, so a value of the wrong type refuses the backup even
        // in a row that belongs to no sheet.
        const std::optional<std::string_view> value = optionalText(row, Fields::value);
        const std::optional<std::string_view> sheet = textMember(row, Fields::athleteId);
        if (!sheet)
            continue;
        // A null or absent value is passed on as an empty text. Rows without a text key are left
        // out of the identity but are still grouped as children below.
        if (const std::optional<std::string_view> key = textMember(row, Fields::fieldKey))
            m_identities[*sheet].take(*key, value.value_or(std::string_view()));
    }

    for (std::size_t i = 0; i < m_children.size(); ++i) {
        TableState &source = reader.table(Table(int(Table::Fields) + int(i)));
        ChildTable &child = m_children[i];
        try {
            checkTable(source);
        } catch (const std::runtime_error &error) {
            // Kept for children() to throw when this table is asked for; the other tables are
            // still grouped.
            child.fault = error.what();
            continue;
        }
        // Grouped in two passes: count each sheet's rows, then place them, so that the groups
        // share one exactly sized array.
        for (const Row &row : source.rows) {
            if (const std::optional<std::string_view> owner = textMember(row, Fields::athleteId))
                ++child.rangeBySheet[*owner].second;
        }
        // In each range, first is the start and second the count. Owners A, B, A give counts A 2
        // and B 1; if A comes first in the map, the starts are 0 and 2 and the array has 3 places.
        // The counts then go back to 0 to serve as fill positions, so the three rows land at 0, 2
        // and 1, and each sheet's rows keep their payload order.
        std::uint32_t next = 0;
        for (auto &[sheet, range] : child.rangeBySheet) {
            range.first = next;
            next += range.second;
            range.second = 0;
        }
        child.rows.resize(next);
        for (const Row &row : source.rows) {
            if (const std::optional<std::string_view> owner = textMember(row, Fields::athleteId)) {
                auto &range = child.rangeBySheet[*owner];
                child.rows[range.first + range.second++] = row;
            }
        }
        source.rows = {};
    }
}

BackupPayload::~BackupPayload() = default;
// The packed blocks are owned through pointers, so a move leaves their addresses unchanged, and
// the rows and text views that point into them stay valid in the new object.
BackupPayload::BackupPayload(BackupPayload &&) noexcept = default;
BackupPayload &BackupPayload::operator=(BackupPayload &&) noexcept = default;

// Decodes one value and leaves the cursor on the next tag. Packed rows hold no offsets, so
// reaching a later member means decoding the ones before it, and each branch must consume exactly
// what addScalar or commitRow wrote.
BackupPayload::Value BackupPayload::readValue(const unsigned char *&cursor) const
{
    Value value;
    const unsigned char tag = *cursor++;
    if (tag == smallIntegerTag) {
        // The short forms come back as plain Integer and Text, so callers never have to know about
        // the two extra tags.
        value.kind = Kind::Integer;
        value.integer = static_cast<signed char>(*cursor++);
        return value;
    }
    if (tag == shortTextTag) {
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
        // The row holds only the index, and the view points into the blob itself, so m_blobs must
        // not change while such views are in use.
        const QByteArray &bytes = m_blobs[index];
        value.data = std::string_view(bytes.constData(), std::size_t(bytes.size()));
        break;
    }
    // Null, true, false and unsupported values have nothing after the tag, so the cursor is
    // already in place.
    default:
        break;
    }
    return value;
}

std::optional<BackupPayload::Value> BackupPayload::member(const Row &row, std::string_view name) const
{
    std::optional<Value> found;
    // Takes time in proportion to the row's members. Names are unique within a row, because
    // addEntry merged repeated ones, so at most one member matches.
    forEachMember(row, [&](std::string_view member, const Value &value) {
        if (!found && member == name)
            found = value;
    });
    return found;
}

const BackupMergeRules::IdentityFields &BackupPayload::identity(std::string_view sheetId) const
{
    // Shared by all sheets without identity fields, so the method can return a reference without
    // adding an entry to m_identities.
    static const BackupMergeRules::IdentityFields none;
    const auto it = m_identities.find(sheetId);
    return it == m_identities.end() ? none : it->second;
}

std::span<const BackupPayload::Row> BackupPayload::children(std::size_t table, std::string_view sheetId) const
{
    const ChildTable &child = m_children[table];
    // A stored fault is thrown whatever the sheet, even one with no rows in this table. The index
    // counts from Table::Fields: 0 is the fields, 1 the checks and 2 the assessments.
    if (child.fault)
        fail(*child.fault);
    const auto it = child.rangeBySheet.find(sheetId);
    if (it == child.rangeBySheet.end())
        return {};
    // A view into the shared array, not a copy, so it must not be used after the payload is
    // destroyed.
    return std::span<const Row>(child.rows).subspan(it->second.first, it->second.second);
}
