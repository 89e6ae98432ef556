// The keystream costs two SHA-256 compressions per 32-byte block, and the one-shot HMAC() or EVP_MAC
// interfaces would set the key up again around every block, work that outweighs the compressions.
// Driving the compression function directly from precomputed HMAC states needs the low-level
// SHA256_* API, deprecated in OpenSSL 3 but still exported by every 3.x build; only this file uses it.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "backup/zov_backup_codec.h"

#include "build_config.h"
#include "platform/random_source.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <openssl/sha.h>
#include <stdexcept>
#include <string_view>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace {

constexpr qsizetype magicSize = 4;
constexpr qsizetype nonceSize = 16;
constexpr qsizetype headerSize = magicSize + nonceSize;
static_assert(ZovBackupCodec::headerSize == headerSize);
constexpr qsizetype tagSize = SHA256_DIGEST_LENGTH;
constexpr qsizetype minimumFileSize = headerSize + tagSize;
constexpr qsizetype keystreamBlockSize = SHA256_DIGEST_LENGTH;
constexpr std::array<uchar, magicSize> magic { 0x5A, 0x4F, 0x56, 0x01 };

const char *const invalidMessage = "File ZOV non valido";
const char *const inauthenticMessage = "File ZOV danneggiato o non autentico";

using Digest = std::array<uchar, SHA256_DIGEST_LENGTH>;
using Block = std::array<uchar, SHA256_CBLOCK>;

// An HMAC-SHA-256 key already absorbed: the hash states after the (key XOR ipad) and (key XOR opad)
// blocks, so that each message costs only its own compressions.
struct HmacKey
{
    SHA256_CTX inner;
    SHA256_CTX outer;
};

HmacKey hmacKeyFromPhrase(std::string_view phrase)
{
    Digest key;
    SHA256(reinterpret_cast<const uchar *>(phrase.data()), phrase.size(), key.data());

    Block innerPad;
    Block outerPad;
    for (std::size_t i = 0; i < innerPad.size(); ++i) {
        const uchar k = i < key.size() ? key[i] : 0;
        innerPad[i] = k ^ 0x36;
        outerPad[i] = k ^ 0x5C;
    }
    HmacKey result;
    SHA256_Init(&result.inner);
    SHA256_Update(&result.inner, innerPad.data(), innerPad.size());
    SHA256_Init(&result.outer);
    SHA256_Update(&result.outer, outerPad.data(), outerPad.size());
    return result;
}

struct CodecKeys
{
    HmacKey encryption;
    HmacKey authentication;
};

const CodecKeys &codecKeys()
{
    static const CodecKeys keys { hmacKeyFromPhrase(BuildConfig::zovEncryptionPhrase),
        hmacKeyFromPhrase(BuildConfig::zovAuthenticationPhrase) };
    return keys;
}

// The HMAC of a message whose bytes `inner` (started from key.inner) has absorbed.
Digest finishHmac(const HmacKey &key, SHA256_CTX inner)
{
    Digest digest;
    SHA256_Final(digest.data(), &inner);
    SHA256_CTX outer = key.outer;
    SHA256_Update(&outer, digest.data(), digest.size());
    SHA256_Final(digest.data(), &outer);
    return digest;
}

Digest hmac(const HmacKey &key, const uchar *data, qsizetype size)
{
    SHA256_CTX ctx = key.inner;
    SHA256_Update(&ctx, data, static_cast<std::size_t>(size));
    return finishHmac(key, ctx);
}

// Padding of a message that fits in the one block following the key block: 0x80 after the message,
// then the bit length of key block and message as a big-endian 64-bit number in the last 8 bytes.
void padSingleBlock(Block &block, qsizetype messageSize)
{
    block[messageSize] = 0x80;
    qToBigEndian<quint64>(quint64(SHA256_CBLOCK + messageSize) * 8, block.data() + block.size() - 8);
}

void storeState(const SHA256_CTX &ctx, uchar *out)
{
    for (int i = 0; i < 8; ++i)
        qToBigEndian<quint32>(ctx.h[i], out + 4 * i);
}

// out = in XOR keystream, block c of the keystream being HMAC(encryptionKey, nonce || c as big-endian
// uint32). Each block is exactly one compression from the inner state and one from the outer state
// over hand-padded blocks; the nonce and padding are written once and only the counter changes.
// Blocks go in batches, all inner compressions before all outer ones: consecutive compressions are
// then independent, so the processor can overlap them, and none reads a block whose bytes were stored
// just before (a wide load over narrower stores cannot be forwarded and waits for them to retire).
// The counter would wrap after 128 GiB, far beyond any backup held in memory.
void applyKeystream(const uchar *in, uchar *out, qsizetype size, const uchar *nonce, quint32 firstBlock = 0)
{
    constexpr int batchSize = 8;
    const HmacKey &key = codecKeys().encryption;

    std::array<Block, batchSize> innerBlocks {};
    std::array<Block, batchSize> outerBlocks {};
    for (int b = 0; b < batchSize; ++b) {
        std::memcpy(innerBlocks[b].data(), nonce, nonceSize);
        padSingleBlock(innerBlocks[b], nonceSize + 4);
        padSingleBlock(outerBlocks[b], SHA256_DIGEST_LENGTH);
    }

    SHA256_CTX ctx = key.inner;
    quint32 counter = firstBlock;
    for (qsizetype batchStart = 0; batchStart < size; batchStart += batchSize * keystreamBlockSize) {
        const int blocks = int(std::min<qsizetype>(
            batchSize, (size - batchStart + keystreamBlockSize - 1) / keystreamBlockSize));
        for (int b = 0; b < blocks; ++b)
            qToBigEndian<quint32>(counter + quint32(b), innerBlocks[b].data() + nonceSize);
        for (int b = 0; b < blocks; ++b) {
            std::memcpy(ctx.h, key.inner.h, sizeof ctx.h);
            SHA256_Transform(&ctx, innerBlocks[b].data());
            storeState(ctx, outerBlocks[b].data());
        }
        for (int b = 0; b < blocks; ++b) {
            std::memcpy(ctx.h, key.outer.h, sizeof ctx.h);
            SHA256_Transform(&ctx, outerBlocks[b].data());

            const qsizetype position = batchStart + b * keystreamBlockSize;
            if (size - position >= keystreamBlockSize) {
                // Word-wise: XORing native words with the big-endian digest words is XORing their bytes.
                for (int i = 0; i < 8; ++i) {
                    quint32 word;
                    std::memcpy(&word, in + position + 4 * i, 4);
                    word ^= qToBigEndian<quint32>(ctx.h[i]);
                    std::memcpy(out + position + 4 * i, &word, 4);
                }
            } else {
                Digest keystream;
                storeState(ctx, keystream.data());
                for (qsizetype j = 0; j < size - position; ++j)
                    out[position + j] = in[position + j] ^ keystream[j];
            }
        }
        counter += quint32(blocks);
    }
}

// Touches every byte whatever the contents, so that the time taken does not reveal how many leading
// bytes of a forged tag were right.
bool constantTimeEquals(const uchar *a, qsizetype aSize, const uchar *b, qsizetype bSize)
{
    if (aSize != bSize)
        return false;
    uchar difference = 0;
    for (qsizetype i = 0; i < aSize; ++i)
        difference |= a[i] ^ b[i];
    return difference == 0;
}

// A buffer for a whole output, left unwritten. A large one comes straight from mmap, and faulting its
// pages in one 4 KiB page at a time can cost more than the hashing that fills them, above all on
// virtual machines. Transparent huge pages take one fault per 2 MiB instead.
// Many systems only grant them to ranges that ask (transparent_hugepage/enabled = madvise), so the
// buffer's 2 MiB ranges ask before anything is written to them. Where the advice is unknown or
// refused, the buffer simply stays on small pages.
QByteArray uninitializedOutput(qsizetype size)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr qsizetype hugePageSize = 2 * 1024 * 1024;
    constexpr qsizetype smallestAdvised = 4 * hugePageSize;
    if (size >= smallestAdvised) {
        // One huge page of spare capacity puts the whole range holding the last bytes inside this
        // allocation, so it may take a huge page as well; the spare costs address space and at most
        // the unused part of that one page. The range holding the first bytes also holds the
        // allocation's header, already written, and stays on small pages. resize() writes the
        // terminating '\0' only after the advice.
        QByteArray buffer;
        buffer.reserve(size + hugePageSize);
        const auto start = reinterpret_cast<quintptr>(buffer.data());
        const auto mask = ~quintptr(hugePageSize - 1);
        const quintptr first = (start + quintptr(hugePageSize) - 1) & mask;
        const quintptr last = (start + quintptr(size) + quintptr(hugePageSize) - 1) & mask;
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
        buffer.resize(size);
        return buffer;
    }
#endif
    return QByteArray(size, Qt::Uninitialized);
}

// The container's signature at `in`, or a file that is not a container.
void checkMagic(const uchar *in)
{
    uchar difference = 0;
    for (qsizetype i = 0; i < magicSize; ++i)
        difference |= in[i] ^ magic[i];
    if (difference != 0)
        throw ZovFormatError(invalidMessage);
}

const uchar *bytesOf(const QByteArray &array)
{
    return reinterpret_cast<const uchar *>(array.constData());
}

} // namespace

ZovBackupCodec::ZovBackupCodec(RandomSource &random)
    : random(random)
{ }

QByteArray ZovBackupCodec::encrypt(const QByteArray &payload) const
{
    return encrypt(payload, drawNonce());
}

QByteArray ZovBackupCodec::drawNonce() const
{
    QByteArray nonce = random.bytes(int(nonceSize));
    if (nonce.size() != nonceSize)
        throw std::logic_error("random source returned a short nonce");
    return nonce;
}

QByteArray ZovBackupCodec::encrypt(const QByteArray &payload, const QByteArray &nonce)
{
    if (nonce.size() != nonceSize)
        throw std::logic_error("a nonce must have 16 bytes");
    const qsizetype bodySize = headerSize + payload.size();
    QByteArray file = uninitializedOutput(bodySize + tagSize);
    auto *out = reinterpret_cast<uchar *>(file.data());
    std::copy(magic.begin(), magic.end(), out);
    std::memcpy(out + magicSize, nonce.constData(), nonceSize);
    applyKeystream(bytesOf(payload), out + headerSize, payload.size(), out + magicSize);
    const Digest tag = hmac(codecKeys().authentication, out, bodySize);
    std::copy(tag.begin(), tag.end(), out + bodySize);
    return file;
}

void ZovBackupCodec::sealInPlace(QByteArray &buffer, const QByteArray &nonce)
{
    if (nonce.size() != nonceSize)
        throw std::logic_error("a nonce must have 16 bytes");
    if (buffer.size() < headerSize)
        throw std::logic_error("no room for the header");
    auto *out = reinterpret_cast<uchar *>(buffer.data());
    std::copy(magic.begin(), magic.end(), out);
    std::memcpy(out + magicSize, nonce.constData(), nonceSize);
    applyKeystream(out + headerSize, out + headerSize, buffer.size() - headerSize, out + magicSize);
    const Digest tag = hmac(codecKeys().authentication, out, buffer.size());
    buffer.append(reinterpret_cast<const char *>(tag.data()), tagSize);
}

namespace {

// Checks the signature and then the tag; returns the payload's size.
qsizetype checkedPayloadSize(const QByteArray &file)
{
    if (file.size() < minimumFileSize)
        throw ZovFormatError(invalidMessage);

    const uchar *in = bytesOf(file);
    checkMagic(in);

    const qsizetype bodySize = file.size() - tagSize;
    const Digest expected = hmac(codecKeys().authentication, in, bodySize);
    if (!constantTimeEquals(in + bodySize, tagSize, expected.data(), expected.size()))
        throw ZovFormatError(inauthenticMessage);
    return bodySize - headerSize;
}

} // namespace

QByteArray ZovBackupCodec::decrypt(const QByteArray &file) const
{
    const qsizetype payloadSize = checkedPayloadSize(file);
    const uchar *in = bytesOf(file);
    QByteArray payload = uninitializedOutput(payloadSize);
    applyKeystream(in + headerSize, reinterpret_cast<uchar *>(payload.data()), payloadSize, in + magicSize);
    return payload;
}

QByteArray ZovBackupCodec::decrypt(QByteArray &&file) const
{
    const qsizetype payloadSize = checkedPayloadSize(file);
    QByteArray payload = std::move(file);
    auto *bytes = reinterpret_cast<uchar *>(payload.data());
    applyKeystream(bytes + headerSize, bytes + headerSize, payloadSize, bytes + magicSize);
    payload.truncate(headerSize + payloadSize);
    payload.remove(0, headerSize);
    return payload;
}

struct ZovPayloadReader::State
{
    explicit State(QIODevice &device)
        : device(device)
    { }
    QIODevice &device;
    qint64 payloadSize = 0;
    qint64 remaining = 0;
    quint32 block = 0;
    std::array<uchar, nonceSize> nonce {};
    Digest tag {};
    // The HMAC of the second reading, as far as it has come.
    SHA256_CTX hash {};
};

namespace {

// Reads exactly `size` bytes, or fails as a file that is not (or no longer) a container.
void readExactly(QIODevice &device, uchar *out, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 got = device.read(reinterpret_cast<char *>(out) + done, size - done);
        if (got <= 0)
            throw ZovFormatError(invalidMessage);
        done += got;
    }
}

} // namespace

ZovPayloadReader::ZovPayloadReader(QIODevice &device, const std::function<void(double)> &progress)
    : m_state(std::make_unique<State>(device))
{
    State &s = *m_state;
    const qint64 fileSize = device.size();
    if (fileSize < minimumFileSize || !device.seek(0))
        throw ZovFormatError(invalidMessage);
    std::array<uchar, headerSize> header;
    readExactly(device, header.data(), headerSize);
    checkMagic(header.data());
    std::copy(header.begin() + magicSize, header.end(), s.nonce.begin());

    const qint64 bodySize = fileSize - tagSize;
    SHA256_CTX check = codecKeys().authentication.inner;
    SHA256_Update(&check, header.data(), header.size());
    s.hash = check;
    constexpr qint64 chunkSize = qint64(1) << 20;
    std::vector<uchar> chunk(std::size_t(std::min(chunkSize, bodySize)));
    for (qint64 at = headerSize; at < bodySize;) {
        const qint64 size = std::min(chunkSize, bodySize - at);
        readExactly(device, chunk.data(), size);
        SHA256_Update(&check, chunk.data(), std::size_t(size));
        at += size;
        if (progress)
            progress(double(at) / double(bodySize));
    }
    readExactly(device, s.tag.data(), tagSize);
    const Digest expected = finishHmac(codecKeys().authentication, check);
    if (!constantTimeEquals(s.tag.data(), tagSize, expected.data(), expected.size()))
        throw ZovFormatError(inauthenticMessage);
    if (!device.seek(headerSize))
        throw ZovFormatError(invalidMessage);
    s.payloadSize = bodySize - headerSize;
    s.remaining = s.payloadSize;
}

ZovPayloadReader::~ZovPayloadReader() = default;

qint64 ZovPayloadReader::payloadSize() const
{
    return m_state->payloadSize;
}

qsizetype ZovPayloadReader::read(char *out, qsizetype max)
{
    State &s = *m_state;
    const qsizetype size = qsizetype(std::min<qint64>(s.remaining, max));
    if (size == 0)
        return 0;
    if (size < s.remaining && size % keystreamBlockSize != 0)
        throw std::logic_error("a part of the payload must end on a keystream block");
    auto *bytes = reinterpret_cast<uchar *>(out);
    readExactly(s.device, bytes, size);
    SHA256_Update(&s.hash, bytes, std::size_t(size));
    applyKeystream(bytes, bytes, size, s.nonce.data(), s.block);
    s.block += quint32(size / keystreamBlockSize);
    s.remaining -= size;
    if (s.remaining == 0) {
        // The bytes decrypted must be the bytes checked: the same tag over them, and at the end.
        Digest tag;
        readExactly(s.device, tag.data(), tagSize);
        const Digest expected = finishHmac(codecKeys().authentication, s.hash);
        if (!constantTimeEquals(tag.data(), tagSize, expected.data(), expected.size())
            || !constantTimeEquals(tag.data(), tagSize, s.tag.data(), tagSize))
            throw ZovFormatError(inauthenticMessage);
    }
    return size;
}
