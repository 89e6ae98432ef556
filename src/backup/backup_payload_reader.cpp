/*
 * Parses a payload's JSON as a stream and sorts what it meets by depth: 1 is the root object, 2 a
 * table's array, 3 a row, 4 an object standing as a member's value. The parser pulls characters
 * through a cursor, over a whole text or over parts checked beforehand, and the cursor notes its
 * place in a ReadPosition that the reader uses for progress. The parser's events drive the reader,
 * which passes row members to a BackupRowPacker and collects finished rows by table. Root and
 * format are judged after the parse, and the tables are taken last.
 */
#include "backup/backup_payload_reader.h"

#include "backup/backup_row_packer.h"
#include "database/schema_names.h"
#include "models/utf8.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

using namespace Schema;
using Kind = BackupPayload::Kind;
using Scalar = BackupRowPacker::Scalar;
using BackupPayloadText::Table;
using BackupPayloadText::TableState;

// A backup nests four levels: the payload, a table, a row and a "bytes" object. Anything much
// deeper is not a backup, and refusing it early keeps every later walk shallow.
constexpr int maxDepth = 64;
// Progress is reported when the reading has advanced by this share of the text.
constexpr double progressStep = 0.01;

[[noreturn]] void fail(const std::string &message)
{
    throw std::runtime_error(message);
}

// How far the parser has read: `before` bytes of earlier parts, and up to `at` in the part
// that starts at `part`.
struct ReadPosition
{
    // Stays 0 for a text held whole; PartedText adds to it each time it moves on to a new part.
    std::size_t before = 0;
    const char *part = nullptr;
    const char *at = nullptr;

    // With `before` at 1048574 and the cursor 10 bytes into the current part this gives 1048584.
    // `part` and `at` must point into the same buffer.
    std::size_t done() const { return before + std::size_t(at - part); }
};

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

    TextCursor(const char *at, ReadPosition *position)
        : m_at(at)
        , m_position(position)
    { }
    reference operator*() const { return *m_at; }
    TextCursor &operator++()
    {
        // Copies share one ReadPosition, so the cursor moved last decides what it says.
        m_position->at = ++m_at;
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
    ReadPosition *m_position;
};

// A text given in parts, read into one buffer a part at a time. Each part is checked as UTF-8
// before the parser sees it; a sequence cut short at a part's end waits for the next part.
class PartedText
{
public:
    // Keeps references, so `source` and `position` must outlive it. The buffer has three bytes
    // beyond a part for a sequence cut short, since a UTF-8 sequence has at most four. The first
    // part is read here, so that over() and current() can be asked at once.
    PartedText(const BackupPayload::TextSource &source, ReadPosition &position)
        : m_source(source)
        , m_position(position)
        , m_buffer(std::size_t(partSize) + 3)
    {
        fill();
    }

    bool over() const { return m_over; }
    const char &current() const { return *m_at; }
    // Needs over() to be false. Reading ahead as soon as the part is used up keeps current() on a
    // real character, or turns over() true, before the cursor is looked at again.
    void advance()
    {
        m_position.at = ++m_at;
        if (m_at == m_end)
            fill();
    }

private:
    // A multiple of the backup container's 32-byte blocks.
    static constexpr qsizetype partSize = qsizetype(1) << 20;

    // Moves the unchecked tail to the front of the buffer and reads the next part behind it. If a
    // part ends with two bytes of a three-byte sequence, 1048576 bytes are filled and 1048574
    // checked; the two left over are carried, and the next part is read from offset 2.
    void fill()
    {
        for (;;) {
            // The checked bytes have all been parsed by now. Counting them here, while `part` and
            // `at` go back to the buffer's start below, keeps done() from jumping.
            m_position.before += m_checked;
            const std::size_t carried = m_filled - m_checked;
            std::memmove(m_buffer.data(), m_buffer.data() + m_checked, carried);
            m_filled = carried;
            if (!m_sourceOver) {
                const qsizetype got = m_source(m_buffer.data() + carried, partSize);
                m_sourceOver = got <= 0;
                m_filled += std::size_t(std::max<qsizetype>(got, 0));
            }
            const std::string_view text(m_buffer.data(), m_filled);
            // Once the source is over nothing can complete a cut sequence, so the tail is checked
            // as it stands and a sequence still unfinished is refused.
            m_checked = m_sourceOver ? m_filled : Utf8::completeLength(text);
            if (!Utf8::isValid(text.substr(0, m_checked)))
                fail("Backup non leggibile: il testo non è UTF-8 valido");
            m_at = m_buffer.data();
            m_end = m_at + m_checked;
            m_position.part = m_at;
            m_position.at = m_at;
            // A short read may bring only the start of a sequence and leave nothing checked; the
            // loop then reads on, because returning would look like an empty part to the parser.
            if (m_checked > 0 || m_sourceOver) {
                m_over = m_checked == 0;
                return;
            }
        }
    }

    const BackupPayload::TextSource &m_source;
    ReadPosition &m_position;
    std::vector<char> m_buffer;
    std::size_t m_filled = 0;
    std::size_t m_checked = 0;
    bool m_sourceOver = false;
    bool m_over = false;
    const char *m_at = nullptr;
    const char *m_end = nullptr;
};

// The parser's way through a PartedText; the end is any cursor once the text is over.
class PartCursor
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    explicit PartCursor(PartedText *text)
        : m_text(text)
    { }
    reference operator*() const { return m_text->current(); }
    PartCursor &operator++()
    {
        m_text->advance();
        return *this;
    }
    PartCursor operator++(int)
    {
        PartCursor before = *this;
        ++*this;
        return before;
    }
    // Compares only whether each side is over, so two cursors still inside the text are equal. It
    // serves the test against the end and nothing finer.
    bool operator==(const PartCursor &other) const { return over() == other.over(); }

private:
    bool over() const { return !m_text || m_text->over(); }

    PartedText *m_text;
};

// The index in `tables` is cast straight to Table, so the order there must follow the enum's. A
// name not listed gives None, which also has a slot in the Tables array.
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

    // `progress` is kept by reference and must live as long as the reader.
    BackupPayloadReader(BackupPayload &payload, std::size_t size, const BackupPayload::Progress &progress)
        : m_packer(payload)
        , m_progress(progress)
        , m_size(size)
    { }

    ReadPosition &position() { return m_position; }

    // Every callback that returns false sets m_error first, so a failed parse has its message
    // ready. The format is tested after the parse because its member may come after the tables.
    template<typename Cursor> void read(Cursor first, Cursor last)
    {
        if (!Json::sax_parse(first, last, this))
            fail(m_error);
        if (!m_rootIsObject || !m_formatIsOne)
            fail("Formato del backup non valido");
    }

    // Leaves the reader's tables moved from, so it is called once, after read(). The rows point
    // into the payload's blocks and outlive the reader.
    BackupPayloadText::Tables takeTables() { return std::move(m_tables); }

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
    // Passes a pointer to the parser's own string, good only during this call; whoever needs the
    // text must take it before returning.
    bool string(Json::string_t &value)
    {
        Scalar s { Kind::Text };
        s.text = &value;
        return scalar(s);
    }
    // The parser's interface asks for this callback, but JSON text has no binary values.
    bool binary(Json::binary_t &) { return true; }

    // Depth 2 needs no case: there an object is skipped whole and an array has no keys.
    bool key(Json::string_t &name)
    {
        // Keys inside a skipped container must not touch the state of the member around it, such
        // as m_bytesKey.
        if (skipping())
            return true;
        if (m_depth == 1) {
            m_topMember = name == "format"        ? TopMember::Format
                : tableNamed(name) != Table::None ? TopMember::Table
                                                  : TopMember::Other;
            m_currentTable = tableNamed(name);
        } else if (m_depth == 3) {
            m_packer.setMember(name);
        } else if (m_depth == 4) {
            m_bytesKey = name == "bytes";
        }
        return true;
    }

    bool start_object(std::size_t)
    {
        if (!open())
            return false;
        if (skipping())
            return true;
        switch (m_depth) {
        case 1:
            m_rootIsObject = true;
            break;
        case 2:
            // A later "format" replaces an earlier one, so an object here undoes a 1 already read.
            if (m_topMember == TopMember::Format)
                m_formatIsOne = false;
            else if (m_topMember == TopMember::Table)
                resetTable(false);
            skip();
            break;
        case 3:
            m_packer.startRow();
            break;
        case 4:
            // Clears what the previous member object left, so that {} after a {"bytes": ...} does
            // not inherit its text.
            m_bytesKey = false;
            m_bytesText.reset();
            break;
        default:
            // Only depth 5 gets here, as everything below it is skipped. A repeated "bytes" with
            // an object as its value cancels the text read before.
            if (m_bytesKey)
                m_bytesText.reset();
            skip();
            break;
        }
        return true;
    }

    bool end_object()
    {
        // Runs before close(), while m_depth is still that of the ending object. A skipped object
        // still counts as skipped here, so it finishes no row.
        if (!skipping()) {
            if (m_depth == 3)
                finishRow();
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
            if (m_topMember == TopMember::Table) {
                // The one array that is not skipped: its elements arrive at depth 3, or at depth 2
                // when they are scalars.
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
        case 4:
            // Recorded at once under the name last set, because the array's end reports nothing to
            // the packer.
            m_packer.addUnsupported();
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
        m_error = std::string("Backup non leggibile: ") + error.what();
        return false;
    }

private:
    TableState &table(Table table) { return m_tables[std::size_t(table)]; }

    enum class TopMember { Other, Format, Table };

    bool skipping() const { return m_skipFrom >= 0; }
    // Called only while nothing is being skipped, so m_skipFrom holds the depth of the outermost
    // skipped container.
    void skip() { m_skipFrom = m_depth; }

    // Counts skipped containers too, so the limit holds everywhere: level 64 is accepted, level 65
    // ends the parse.
    bool open()
    {
        if (++m_depth > maxDepth) {
            m_error = "Backup non leggibile: dati annidati oltre " + std::to_string(maxDepth) + " livelli";
            return false;
        }
        return true;
    }
    // The comparison comes before the decrement. With skipping from depth 3, closing a container
    // at depth 4 changes only the depth; closing the one at 3 ends the skipping.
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
            m_packer.addScalar(value);
            break;
        case 4:
            if (m_bytesKey) {
                // The text is moved out of the parser's string, sparing a copy of what may be
                // large. Any other kind drops an earlier text, so the last "bytes" decides.
                if (value.kind == Kind::Text)
                    m_bytesText = std::move(*value.text);
                else
                    m_bytesText.reset();
            }
            break;
        }
        return true;
    }

    // The parser reports 1 as unsigned and 1.0 as a float, and both pass; the text "1" and true do
    // not.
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
        // Rows and faults of the earlier table are dropped together; the bytes already packed for
        // it stay in the payload's blocks.
        TableState &state = table(m_currentTable);
        state = TableState();
        state.present = true;
        state.isArray = isArray;
    }

    void endMemberObject()
    {
        if (m_bytesText)
            m_packer.addBytes(std::move(*m_bytesText));
        else
            m_packer.addUnsupported();
        m_bytesText.reset();
    }

    // The table's own fault goes to the packer with each row, so the first one found in the table
    // is kept.
    void finishRow()
    {
        TableState &state = table(m_currentTable);
        state.rows.push_back(m_packer.finishRow(state.base64Fault));
        reportProgress();
    }

    // Called after each row, not each event. A size of 0 would divide by zero, so it reports
    // nothing.
    void reportProgress()
    {
        if (!m_progress || m_size == 0)
            return;
        const double done = double(m_position.done()) / double(m_size);
        if (done - m_reported >= progressStep) {
            m_reported = done;
            m_progress(done);
        }
    }

    BackupRowPacker m_packer;
    const BackupPayload::Progress &m_progress;
    const std::size_t m_size;
    ReadPosition m_position;
    double m_reported = 0;
    std::string m_error;

    int m_depth = 0;
    // Depth of the container being skipped, or -1 when none is.
    int m_skipFrom = -1;
    bool m_rootIsObject = false;
    // Starts false, so a payload without a "format" member is refused.
    bool m_formatIsOne = false;
    TopMember m_topMember = TopMember::Other;
    Table m_currentTable = Table::None;
    BackupPayloadText::Tables m_tables;

    bool m_bytesKey = false;
    std::optional<std::string> m_bytesText;
};

namespace BackupPayloadText {

Tables read(BackupPayload &payload, std::string_view text, const BackupPayload::Progress &progress)
{
    BackupPayloadReader reader(payload, text.size(), progress);
    ReadPosition &position = reader.position();
    // done() subtracts `part` from `at`, so both must point into the text before the first row is
    // finished.
    position.part = position.at = text.data();
    reader.read(TextCursor(text.data(), &position), TextCursor(text.data() + text.size(), &position));
    return reader.takeTables();
}

// A negative size counts as 0, which turns progress off but does not affect the parse.
Tables read(BackupPayload &payload, const BackupPayload::TextSource &source, qint64 size,
    const BackupPayload::Progress &progress)
{
    BackupPayloadReader reader(payload, std::size_t(std::max<qint64>(size, 0)), progress);
    // Reads the first part already, so a throwing source or invalid UTF-8 can end the call here.
    PartedText text(source, reader.position());
    // A cursor without a text always counts as over, which makes it the end.
    reader.read(PartCursor(&text), PartCursor(nullptr));
    return reader.takeTables();
}

} // namespace BackupPayloadText
