#include "backup/base64.h"

#include <algorithm>

namespace Base64 {

namespace {

// A multiple of 3 bytes, so that every slice but the last encodes without padding.
constexpr qsizetype sliceBytes = 3 * 16384;

// Calls `take` with the encoding of each slice of `bytes`, in order.
template<typename Take> bool forEachEncodedSlice(const QByteArray &bytes, Take take)
{
    for (qsizetype at = 0; at < bytes.size(); at += sliceBytes) {
        const qsizetype length = std::min(sliceBytes, bytes.size() - at);
        if (!take(QByteArray::fromRawData(bytes.constData() + at, length).toBase64()))
            return false;
    }
    return true;
}

} // namespace

QByteArray encode(const QByteArray &bytes)
{
    return bytes.toBase64();
}

void appendEncoded(QByteArray &out, const QByteArray &bytes)
{
    forEachEncodedSlice(bytes, [&out](const QByteArray &slice) {
        out.append(slice);
        return true;
    });
}

std::optional<QByteArray> decode(std::string_view text)
{
    // Qt's strict mode refuses foreign characters and misplaced padding; what it still lets
    // through (a missing padding, spare bits set, whitespace Qt skips) is caught by encoding
    // the bytes again, a slice at a time, and comparing with the text.
    const QByteArray raw = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    QByteArray::FromBase64Result result
        = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    std::size_t symbols = 0;
    const bool same = forEachEncodedSlice(result.decoded, [&](const QByteArray &encoded) {
        const std::string_view expected(encoded.constData(), std::size_t(encoded.size()));
        if (text.size() - symbols < expected.size() || text.compare(symbols, expected.size(), expected) != 0)
            return false;
        symbols += expected.size();
        return true;
    });
    if (!same || symbols != text.size())
        return std::nullopt;
    return std::move(result.decoded);
}

} // namespace Base64
