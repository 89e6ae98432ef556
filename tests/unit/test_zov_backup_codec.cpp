/*
 * Tests the sealing and opening of ZOV backup containers and the Base64 text form of bytes. A
 * container is a four-byte magic, a 16-byte nonce, the payload XORed with an HMAC keystream, and a
 * 32-byte tag over everything before it. The helpers rebuild that layout from key phrases in a
 * JSON fixture, so codec output is compared with an independent calculation as well as with
 * recorded files. Refusals are told apart by message text: one for a malformed container, another
 * for a failed tag. The later tests drive the streaming reader over an in-memory device and alter
 * the bytes between its initial check and its reads.
 */
#include "backup/base64.h"
#include "backup/zov_backup_codec.h"
#include "platform/random_source.h"
#include "test_support.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace {

// Expected when the container is too short, has the wrong magic or runs out while being read. Both
// texts are compared whole with what() of the thrown error, so rewording a message in the codec
// breaks these tests.
const std::string invalidMessage = "File ZOV non valido";
const std::string inauthenticMessage = "File ZOV danneggiato o non autentico";

// Hands out the nonces a test prescribes, so that sealing is reproducible.
class ScriptedRandomSource final : public RandomSource
{
public:
    explicit ScriptedRandomSource(QList<QByteArray> script)
        : script(std::move(script))
    { }

    QByteArray bytes(int count) override
    {
        if (script.isEmpty()) {
            // The failure is recorded without throwing, and a block of the requested size is still
            // returned, so the code under test runs on to its end.
            ADD_FAILURE() << "unexpected draw of " << count << " random bytes";
            return QByteArray(count, '\0');
        }
        const QByteArray next = script.takeFirst();
        EXPECT_EQ(next.size(), count);
        return next;
    }

    // Together with the failure in bytes() on a surplus draw, this lets a test pin the exact
    // number of draws.
    bool exhausted() const { return script.isEmpty(); }

private:
    QList<QByteArray> script;
};

QByteArray fromHex(const nlohmann::json &hex)
{
    return QByteArray::fromHex(QByteArray::fromStdString(hex.get<std::string>()));
}

std::string hexOf(const QByteArray &bytes)
{
    return bytes.toHex().toStdString();
}

const nlohmann::json &codecVectors()
{
    // Parsed on the first call and kept until the program ends, so references into it stay valid
    // across tests.
    static const nlohmann::json vectors = nlohmann::json::parse(
        TestSupport::readFile(TestSupport::fixturePath("backup/codec-vectors.json")).toStdString());
    return vectors;
}

// The keys recomputed here with Qt's own SHA-256 and HMAC, independently of the codec's code path.
QByteArray keyFromPhrase(const char *member)
{
    const QByteArray phrase = QByteArray::fromStdString(codecVectors().at(member).get<std::string>());
    return QCryptographicHash::hash(phrase, QCryptographicHash::Sha256);
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &message)
{
    // Qt takes the message first and the key second, the reverse of this helper's order.
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QByteArray keystreamBlock(const QByteArray &nonce, quint32 counter)
{
    QByteArray message = nonce;
    // Appends the counter's most significant byte first: 258 becomes 00 00 01 02. The order
    // matters, because the HMAC of nonce and counter is the keystream block itself.
    for (int shift = 24; shift >= 0; shift -= 8)
        message.append(char((counter >> shift) & 0xFF));
    return hmacSha256(keyFromPhrase("encryption_phrase"), message);
}

// Appends the tag a genuine writer would compute, whatever the body holds.
QByteArray sealBody(const QByteArray &body)
{
    // The tag covers the magic and nonce too, so a test can alter any part of the body and still
    // get a matching tag.
    return body + hmacSha256(keyFromPhrase("authentication_phrase"), body);
}

QByteArray patternedBytes(qsizetype size)
{
    // Every byte is written by the loop below, so the uninitialized contents are never read. The
    // values run 3, 10, 17 and so on, repeating only after 256 bytes, so neighbouring 32-byte
    // blocks differ and a swapped or shifted block shows up.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

QByteArray encryptWithNonce(const QByteArray &payload, const QByteArray &nonce)
{
    // A script of one nonce demands exactly one draw: a second is reported by bytes(), and none at
    // all leaves the script unexhausted.
    ScriptedRandomSource random({ nonce });
    const QByteArray file = ZovBackupCodec(random).encrypt(payload);
    EXPECT_TRUE(random.exhausted());
    return file;
}

// The message of the ZovFormatError that decrypt throws, or "" when it succeeds. Any other exception
// escapes and fails the test.
std::string decryptFailure(const QByteArray &file)
{
    SecureRandomSource random;
    try {
        ZovBackupCodec(random).decrypt(file);
    } catch (const ZovFormatError &error) {
        return error.what();
    }
    return {};
}

const QByteArray sampleNonce = QByteArray::fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");

TEST(ZovBackupCodecTest, SealsAndOpensEveryKnownAnswer)
{
    const nlohmann::json &vectors = codecVectors().at("vectors");
    // With an empty list the loop would check nothing and the test would still pass.
    ASSERT_FALSE(vectors.empty());
    SecureRandomSource random;
    for (const nlohmann::json &vector : vectors) {
        const QByteArray payload = fromHex(vector.at("payload_hex"));
        const QByteArray file = fromHex(vector.at("file_hex"));
        SCOPED_TRACE("payload of " + std::to_string(payload.size()) + " bytes");

        // Sealing with the recorded nonce must reproduce the recorded file byte for byte. Opening
        // then starts from the recorded file, not the fresh one, so an error made alike in both
        // directions cannot cancel itself out.
        EXPECT_EQ(hexOf(encryptWithNonce(payload, fromHex(vector.at("nonce_hex")))), hexOf(file));
        EXPECT_EQ(hexOf(ZovBackupCodec(random).decrypt(file)), hexOf(payload));
    }
}

// Block c of the keystream is HMAC(encryptionKey, nonce || c big-endian); a 33-byte payload takes all of
// block 0 and only the first byte of block 1, a 64-byte one exactly blocks 0 and 1, and a 1000-byte one
// needs the counter carried through 32 blocks.
TEST(ZovBackupCodecTest, LaysOutHeaderKeystreamBlocksAndTag)
{
    for (const qsizetype size : { 33, 64, 1000 }) {
        SCOPED_TRACE("payload of " + std::to_string(size) + " bytes");
        const QByteArray payload = patternedBytes(size);
        QByteArray keystream;
        // Adds whole 32-byte blocks until the payload is covered; for 33 bytes that is 64 bytes of
        // keystream, the last 31 unused.
        for (quint32 block = 0; keystream.size() < size; ++block)
            keystream += keystreamBlock(sampleNonce, block);
        QByteArray ciphertext = payload;
        for (qsizetype i = 0; i < size; ++i)
            ciphertext[i] = char(payload[i] ^ keystream[i]);

        const QByteArray expected = sealBody(QByteArray("ZOV\x01", 4) + sampleNonce + ciphertext);
        EXPECT_EQ(hexOf(encryptWithNonce(payload, sampleNonce)), hexOf(expected));
    }
}

TEST(ZovBackupCodecTest, RoundTripsEveryLengthAroundBlockBoundaries)
{
    SecureRandomSource random;
    const ZovBackupCodec codec(random);
    std::vector<qsizetype> sizes;
    // Lengths 0 to 129 take in each multiple of 32 up to 128 with both its neighbours, and the
    // empty payload.
    for (qsizetype size = 0; size <= 4 * 32 + 1; ++size)
        sizes.push_back(size);
    // 102417 bytes are 3200 full blocks and 17 bytes more, so the block counter goes past 255 and
    // needs its second byte.
    sizes.push_back(100 * 1024 + 17);

    for (const qsizetype size : sizes) {
        SCOPED_TRACE("payload of " + std::to_string(size) + " bytes");
        const QByteArray payload = patternedBytes(size);
        const QByteArray file = codec.encrypt(payload);
        // The 52 bytes are 4 of magic, 16 of nonce and 32 of tag; the ciphertext is as long as the
        // payload.
        ASSERT_EQ(file.size(), size + 52);
        EXPECT_EQ(codec.decrypt(file), payload);
        // Handed over alone, the file is decrypted over its own bytes; handed over shared, it
        // stays as it was for the other holder.
        EXPECT_EQ(codec.decrypt(QByteArray(file.constData(), file.size())), payload);
        QByteArray shared = file;
        EXPECT_EQ(codec.decrypt(std::move(shared)), payload);
        // Opening the file once more shows that the call above left the bytes it shared with this
        // holder unchanged.
        EXPECT_EQ(codec.decrypt(file), payload);
    }
}

TEST(ZovBackupCodecTest, FreshNonceMakesEveryFileDifferent)
{
    SecureRandomSource random;
    const ZovBackupCodec codec(random);
    const QByteArray payload = patternedBytes(40);

    const QByteArray first = codec.encrypt(payload);
    const QByteArray second = codec.encrypt(payload);

    // Bytes 4 to 19 are the nonce; from byte 20 on come ciphertext and tag, which must differ as
    // well although payload and keys are the same.
    EXPECT_NE(first.mid(4, 16), second.mid(4, 16));
    EXPECT_NE(first.mid(20), second.mid(20));
    EXPECT_EQ(codec.decrypt(first), payload);
    EXPECT_EQ(codec.decrypt(second), payload);
}

TEST(ZovBackupCodecTest, RefusesWhatIsNotAContainer)
{
    const QByteArray body = QByteArray("ZOV\x01", 4) + sampleNonce;
    const QByteArray smallest = sealBody(body);
    // The unaltered 52-byte container, with an empty payload, must open; otherwise the refusals
    // below would prove nothing.
    ASSERT_EQ(decryptFailure(smallest), "");

    // The tag is recomputed after the change, so only the magic can be the reason for the refusal.
    const auto withMagicByte = [&](int index, char value) {
        QByteArray altered = body;
        altered[index] = value;
        return sealBody(altered);
    };
    const std::vector<std::pair<std::string, QByteArray>> cases {
        { "empty input", QByteArray() },
        { "51 zero bytes", QByteArray(51, '\0') },
        { "valid 52-byte file less its last byte", smallest.left(51) },
        { "valid 52-byte file less its first byte", smallest.mid(1) },
        { "first byte 'z', tag matching", withMagicByte(0, 'z') },
        { "second byte 'o', tag matching", withMagicByte(1, 'o') },
        { "third byte 'v', tag matching", withMagicByte(2, 'v') },
        { "fourth byte 0x02, tag matching", withMagicByte(3, '\x02') },
        { "fourth byte 0x00, tag matching", withMagicByte(3, '\0') },
    };
    for (const auto &[name, file] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decryptFailure(file), invalidMessage);
    }
}

TEST(ZovBackupCodecTest, RefusesEverySingleBitFlipAfterTheMagic)
{
    const QByteArray file = encryptWithNonce(patternedBytes(5), sampleNonce);
    ASSERT_EQ(decryptFailure(file), "");

    // Starts after the magic, since a changed magic gives the other message. The file has 57
    // bytes, so the flips cover 53 of them: nonce, five ciphertext bytes and tag.
    for (qsizetype position = 4; position < file.size(); ++position) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray altered = file;
            altered[position] = char(altered[position] ^ (1 << bit));
            ASSERT_EQ(decryptFailure(altered), inauthenticMessage) << "byte " << position << ", bit " << bit;
        }
    }
}

TEST(ZovBackupCodecTest, RefusesResizedOrForeignFiles)
{
    const QByteArray payload = patternedBytes(70);
    const QByteArray file = encryptWithNonce(payload, sampleNonce);

    // The payload is left unencrypted here, as the file has to be refused on its tag whatever the
    // body holds.
    QByteArray foreign = QByteArray("ZOV\x01", 4) + sampleNonce + payload;
    // The HMAC is computed before the append, so it covers the body without the tag.
    foreign += hmacSha256(
        QCryptographicHash::hash("another build's phrase", QCryptographicHash::Sha256), foreign);

    // Each case keeps the magic and stays above 52 bytes, so it gets past the format check and
    // must fail on the tag. Removing byte 4, for instance, shifts the first ciphertext byte into
    // the nonce.
    const std::vector<std::pair<std::string, QByteArray>> cases {
        { "zero byte appended", file + QByteArray(1, '\0') },
        { "last byte removed", file.chopped(1) },
        { "ciphertext byte removed", file.left(30) + file.mid(31) },
        { "nonce byte removed", file.left(4) + file.mid(5) },
        { "tag of other key phrases", foreign },
    };
    for (const auto &[name, altered] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decryptFailure(altered), inauthenticMessage);
    }
}

TEST(ZovBackupCodecTest, OpensBackupOfAnotherInstallation)
{
    SecureRandomSource random;
    const QByteArray payload = ZovBackupCodec(random).decrypt(
        TestSupport::readFile(TestSupport::fixturePath("backup/other-installation.zov")));
    const QByteArray expected
        = TestSupport::readFile(TestSupport::fixturePath("backup/other-installation.json"));

    // Parsed values are compared, so whitespace and the order of object keys do not matter.
    EXPECT_EQ(nlohmann::json::parse(payload.toStdString()), nlohmann::json::parse(expected.toStdString()));
}

} // namespace

// Outputs of several megabytes take a different allocation path; they must seal and open the same.
TEST(ZovBackupCodec, LargePayloadsRoundTrip)
{
    SecureRandomSource random;
    ZovBackupCodec codec(random);
    QByteArray payload(9 * 1024 * 1024 + 7, Qt::Uninitialized);
    // The product alone repeats every 256 bytes; the shifted term changes every 2048 bytes, so
    // distant stretches of the payload differ too.
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 131) ^ (i >> 11));
    const QByteArray file = codec.encrypt(payload);
    ASSERT_EQ(file.size(), payload.size() + 52);
    EXPECT_EQ(codec.decrypt(file), payload);
}

// Only the text the encoder writes is read back: a backup's bytes have one spelling.
TEST(Base64, ReadsExactlyWhatItsEncoderWrites)
{
    // An empty optional means the text must be refused. "QR==" would give the same byte as "QQ==",
    // but R leaves non-zero bits under the padding, which the encoder never writes; "QUJ=" fails
    // likewise beside "QUI=". The text with a NUL needs its explicit length, or the string would
    // end at "QU".
    const struct
    {
        std::string text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        { "", QByteArray() },
        { "QQ==", QByteArray("A") },
        { "QUI=", QByteArray("AB") },
        { "QUJD", QByteArray("ABC") },
        { "QQ", std::nullopt },
        { "QR==", std::nullopt },
        { "QUJ=", std::nullopt },
        { "QQ=", std::nullopt },
        { "Q===", std::nullopt },
        { "QQ==QUJD", std::nullopt },
        { "QUJD\nQUJD", std::nullopt },
        { "QUJD QUJD", std::nullopt },
        { " QUJD", std::nullopt },
        { "QUJD-_==", std::nullopt },
        { "QU*D", std::nullopt },
        { std::string("QU\0D", 4), std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Base64::decode(c.text), c.bytes) << c.text;

    // Several slices of the check, and a fault in the last one only.
    QByteArray large(200'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7919 % 251);
    const QByteArray encoded = Base64::encode(large);
    std::string text(encoded.constData(), std::size_t(encoded.size()));
    EXPECT_EQ(Base64::decode(text), large);
    // The newline goes in eight characters before the end, between two groups of four, so all the
    // text before it is well formed.
    text.insert(text.size() - 8, "\n");
    EXPECT_EQ(Base64::decode(text), std::nullopt);
}

namespace {

// The payload read through a ZovPayloadReader, `part` bytes at a time.
QByteArray readInParts(ZovPayloadReader &reader, qsizetype part)
{
    QByteArray payload;
    QByteArray buffer(part, '\0');
    // A return of 0 marks the end of the payload. A read may yield less than a full part, so only
    // the bytes it reports are appended; an exception passes through and the parts gathered so far
    // are dropped.
    while (const qsizetype got = reader.read(buffer.data(), part))
        payload.append(buffer.constData(), got);
    return payload;
}

std::string failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const ZovFormatError &error) {
        return error.what();
    }
    // A text no expected message equals, so a missing exception shows plainly in the comparison.
    return "no failure";
}

} // namespace

// Read from a device in parts, a backup gives the same payload as whole; the payload and the
// sealing in place agree with the whole-file codec.
TEST(ZovPayloadReader, ReadsInPartsWhatTheCodecReadsWhole)
{
    SecureRandomSource random;
    const ZovBackupCodec codec(random);
    for (const qsizetype size : { qsizetype(0), qsizetype(1), qsizetype(31), qsizetype(32), qsizetype(33),
             qsizetype(3 * 32 * 1024 + 7) }) {
        SCOPED_TRACE("payload of " + std::to_string(size) + " bytes");
        const QByteArray payload = patternedBytes(size);
        // sealInPlace expects room for the header in front of the payload. Both sealings use the
        // same nonce, without which the two files could not be equal.
        QByteArray file(ZovBackupCodec::headerSize, '\0');
        file.append(payload);
        ZovBackupCodec::sealInPlace(file, QByteArray(16, 'n'));
        EXPECT_EQ(file, ZovBackupCodec::encrypt(payload, QByteArray(16, 'n')));
        for (const qsizetype part : { qsizetype(32), qsizetype(4096), qsizetype(1) << 20 }) {
            QBuffer device(&file);
            device.open(QIODevice::ReadOnly);
            std::vector<double> progress;
            // The callback keeps a reference to the vector, which is declared first and so
            // outlives the reader.
            ZovPayloadReader reader(device, [&progress](double done) { progress.push_back(done); });
            EXPECT_EQ(reader.payloadSize(), size);
            EXPECT_EQ(readInParts(reader, part), payload);
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
            // The empty payload is left out, as back() on a vector without any report would be
            // undefined.
            if (size > 0)
                EXPECT_EQ(progress.back(), 1.0);
        }
    }
}

// Nothing of a damaged file is given out; a file changed or cut short after its check fails
// at the end of the reading, before its last part is handed over.
TEST(ZovPayloadReader, RefusesDamagedFilesAndFilesChangedAfterTheirCheck)
{
    SecureRandomSource random;
    const ZovBackupCodec codec(random);
    const QByteArray payload = patternedBytes(5000);
    const QByteArray file = codec.encrypt(payload);

    QByteArray flipped = file;
    flipped[100] = char(flipped[100] ^ 0x04);
    QByteArray foreign = file;
    foreign[0] = 'X';
    // The changed signature keeps its old tag, yet the format message is expected, so the
    // signature is judged before the tag. Without its tag the file still has 5020 bytes, enough
    // for a container, and its last 32 ciphertext bytes are taken for the tag.
    const struct
    {
        const char *name;
        QByteArray bytes;
        std::string message;
    } refused[] = {
        { "a flipped bit", flipped, inauthenticMessage },
        { "another signature", foreign, invalidMessage },
        { "too short", file.left(51), invalidMessage },
        { "no tag", file.chopped(32), inauthenticMessage },
    };
    for (const auto &c : refused) {
        QByteArray bytes = c.bytes;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        // Only the constructor runs here, so the whole check has to happen before any payload can
        // be read.
        EXPECT_EQ(failureOf([&] { ZovPayloadReader reader(device); }), c.message) << c.name;
    }

    // Changed: one byte of the payload, once checked.
    {
        QByteArray bytes = file;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        ZovPayloadReader reader(device);
        // The device reads from this same array, so the change reaches the reader. Byte 3000 is
        // payload byte 2980, inside the first part of 4096: that part is still handed over, and
        // the error comes with the remaining 904 bytes. A caller must therefore not rely on any
        // part until the reading has reached its end.
        bytes[3000] = char(bytes[3000] ^ 0x01);
        QByteArray part(4096, '\0');
        EXPECT_EQ(reader.read(part.data(), part.size()), 4096);
        EXPECT_EQ(failureOf([&] { reader.read(part.data(), part.size()); }), inauthenticMessage);
    }
    // Cut short once checked.
    {
        QByteArray bytes = file;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        ZovPayloadReader reader(device);
        // The first part needs the file up to byte 4116 and is still whole; the second needs bytes
        // up to 5020 and runs short, which counts as a malformed file, not a failed tag.
        bytes.truncate(4500);
        QByteArray part(4096, '\0');
        EXPECT_EQ(reader.read(part.data(), part.size()), 4096);
        EXPECT_EQ(failureOf([&] { reader.read(part.data(), part.size()); }), invalidMessage);
    }
}
