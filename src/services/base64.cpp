#include "services/base64.h"

#include <array>

namespace Base64 {

namespace {

constexpr signed char invalid = -1;

constexpr std::array<signed char, 256> symbolValues()
{
    std::array<signed char, 256> values {};
    values.fill(invalid);
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return values;
}

constexpr std::array<signed char, 256> values = symbolValues();

} // namespace

QByteArray encode(const QByteArray &bytes)
{
    return bytes.toBase64();
}

std::optional<QByteArray> decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;

    QByteArray bytes(qsizetype(text.size() / 4 * 3 - padding), Qt::Uninitialized);
    char *out = bytes.data();
    const std::size_t symbols = text.size() - padding;
    quint32 group = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        const signed char value = values[static_cast<unsigned char>(text[i])];
        if (value == invalid)
            return std::nullopt;
        group = (group << 6) | quint32(value);
        if (i % 4 == 3) {
            *out++ = char(group >> 16);
            *out++ = char(group >> 8);
            *out++ = char(group);
            group = 0;
        }
    }
    // The last group: two symbols carry one byte and four spare bits, three carry two
    // bytes and two spare bits. Spare bits must be zero, or another text would decode
    // to the same bytes.
    if (padding == 2) {
        if (group & 0x0F)
            return std::nullopt;
        *out++ = char(group >> 4);
    } else if (padding == 1) {
        if (group & 0x03)
            return std::nullopt;
        *out++ = char(group >> 10);
        *out++ = char(group >> 2);
    }
    return bytes;
}

} // namespace Base64
