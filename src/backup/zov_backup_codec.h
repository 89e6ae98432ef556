#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <stdexcept>

class QIODevice;

class RandomSource;

// A backup file that is not a ZOV container, or one that was altered or written with other key phrases.
// what() is the message shown to the user, in UTF-8.
class ZovFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The backup container: "ZOV" 0x01, a 16-byte random nonce, the payload XOR an HMAC-SHA-256 keystream,
// and an HMAC-SHA-256 tag over everything before it. Whole files are processed in memory.
class ZovBackupCodec
{
public:
    explicit ZovBackupCodec(RandomSource &random);

    // Returns payload.size() + 52 bytes; draws a fresh nonce from the random source on every call.
    QByteArray encrypt(const QByteArray &payload) const;
    // The same in two halves, for sealing away from the thread that owns the random source:
    // the nonce is drawn first, and the sealing needs nothing of the codec.
    QByteArray drawNonce() const;
    static QByteArray encrypt(const QByteArray &payload, const QByteArray &nonce);
    // The same over a payload that follows `headerSize` bytes of room in `buffer`: the header is
    // written there, the payload encrypted where it lies and the tag appended, so that a large
    // backup is never held twice.
    static constexpr qsizetype headerSize = 20;
    static void sealInPlace(QByteArray &buffer, const QByteArray &nonce);

    // Returns the payload, or throws ZovFormatError. The tag is checked before anything is decrypted,
    // so no part of a damaged file's payload is ever returned.
    QByteArray decrypt(const QByteArray &file) const;
    // The same, decrypting over the file's own bytes when it holds them alone: a large backup
    // then never takes twice its size.
    QByteArray decrypt(QByteArray &&file) const;

private:
    RandomSource &random;
};

// A backup read from a device in parts, so that a large file is never held whole. The tag is
// checked over the whole file before any of the payload is given out; the payload is then
// decrypted as it is read, and the tag checked again at its end, so that a file changed in
// between is refused as well.
class ZovPayloadReader
{
public:
    // Reads the whole device once; throws ZovFormatError unless it holds an authentic
    // container. `progress` goes from 0 to 1 over that reading.
    explicit ZovPayloadReader(QIODevice &device, const std::function<void(double)> &progress = {});
    ~ZovPayloadReader();

    qint64 payloadSize() const;
    // Decrypts up to `max` bytes of the payload (a multiple of 32 except at its end) into
    // `out`; 0 once the payload is over. Throws ZovFormatError at the end when the file is no
    // longer the one checked, or could not be read again.
    qsizetype read(char *out, qsizetype max);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
