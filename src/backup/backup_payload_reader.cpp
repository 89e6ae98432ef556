#include "backup/backup_payload_reader.h"

#include "backup/backup_row_packer.h"
#include "database/schema_names.h"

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

    BackupPayloadReader(
        BackupPayload &payload, std::string_view text, const BackupPayload::Progress &progress)
        : m_packer(payload)
        , m_progress(progress)
        , m_begin(text.data())
        , m_size(text.size())
        , m_position(text.data())
    { }

    void read()
    {
        const TextCursor first(m_begin, &m_position);
        const TextCursor last(m_begin + m_size, &m_position);
        if (!Json::sax_parse(first, last, this))
            fail(m_error);
        if (!m_rootIsObject || !m_formatIsOne)
            fail("Formato del backup non valido");
    }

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
    bool string(Json::string_t &value)
    {
        Scalar s { Kind::Text };
        s.text = &value;
        return scalar(s);
    }
    bool binary(Json::binary_t &) { return true; }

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
            m_bytesKey = false;
            m_bytesText.reset();
            break;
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
    void skip() { m_skipFrom = m_depth; }

    bool open()
    {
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
                if (value.kind == Kind::Text)
                    m_bytesText = std::move(*value.text);
                else
                    m_bytesText.reset();
            }
            break;
        }
        return true;
    }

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

    void finishRow()
    {
        TableState &state = table(m_currentTable);
        state.rows.push_back(m_packer.finishRow(state.base64Fault));
        reportProgress();
    }

    void reportProgress()
    {
        if (!m_progress || m_size == 0)
            return;
        const double done = double(m_position - m_begin) / double(m_size);
        if (done - m_reported >= progressStep) {
            m_reported = done;
            m_progress(done);
        }
    }

    BackupRowPacker m_packer;
    const BackupPayload::Progress &m_progress;
    const char *const m_begin;
    const std::size_t m_size;
    const char *m_position;
    double m_reported = 0;
    std::string m_error;

    int m_depth = 0;
    int m_skipFrom = -1;
    bool m_rootIsObject = false;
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
    BackupPayloadReader reader(payload, text, progress);
    reader.read();
    return reader.takeTables();
}

} // namespace BackupPayloadText
