#pragma once

#include <QByteArray>
#include <optional>
#include <string_view>

// Base64 as stored in the settings and carried by backups: the standard alphabet, padded
// with "=" to a multiple of four characters, no line breaks.
namespace Base64 {

QByteArray encode(const QByteArray &bytes);
// Appends encode(bytes) to `out` a slice at a time, so that large bytes are never held a second
// time as text.
void appendEncoded(QByteArray &out, const QByteArray &bytes);

// None unless `text` is exactly what encode() writes for some bytes: other characters,
// a length that is not a multiple of four, "=" anywhere but as final padding, and
// padding preceded by a symbol with bits left over are all refused.
std::optional<QByteArray> decode(std::string_view text);

} // namespace Base64
