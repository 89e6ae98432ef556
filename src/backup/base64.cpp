#include "backup/base64.h"

#include <algorithm>

namespace Base64 {

QByteArray encode(const QByteArray &bytes)
{
    return bytes.toBase64();
}

std::optional<QByteArray> decode(std::string_view text)
{
    // Qt's strict mode refuses foreign characters and misplaced padding; what it still lets
    // through (a missing padding, spare bits set, whitespace Qt skips) is caught by encoding
    // the bytes again and comparing with the text, a slice at a time so that a large photo is
    // never held twice more.
    const QByteArray raw = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    QByteArray::FromBase64Result result
        = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    const QByteArray &bytes = result.decoded;
    constexpr qsizetype sliceBytes = 3 * 16384;
    qsizetype symbols = 0;
    for (qsizetype at = 0; at < bytes.size(); at += sliceBytes) {
        const qsizetype length = std::min(sliceBytes, bytes.size() - at);
        const QByteArray encoded = QByteArray::fromRawData(bytes.constData() + at, length).toBase64();
        const std::string_view expected(encoded.constData(), std::size_t(encoded.size()));
        if (text.size() - std::size_t(symbols) < expected.size()
            || text.compare(std::size_t(symbols), expected.size(), expected) != 0)
            return std::nullopt;
        symbols += encoded.size();
    }
    if (std::size_t(symbols) != text.size())
        return std::nullopt;
    return std::move(result.decoded);
}

} // namespace Base64
