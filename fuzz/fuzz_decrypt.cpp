// The backup container as read from an untrusted file: decrypt() either returns a payload or
// throws ZovFormatError, and sealing round-trips while any altered byte is refused.
#include "backup/zov_backup_codec.h"
#include "fuzz_support.h"

int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::startApplication(false);
    return 0;
}

int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    Fuzz::FixedRandomSource nonce(QByteArray("\x01\x23\x45\x67\x89\xab\xcd\xef", 8));
    const ZovBackupCodec codec(nonce);

    try {
        const QByteArray payload = codec.decrypt(input);
        // Only a file sealed with our phrases opens; sealing its payload again with the same
        // nonce must give the same file back.
        Fuzz::FixedRandomSource sameNonce(input.mid(4, 16));
        if (ZovBackupCodec(sameNonce).encrypt(payload) != input)
            Fuzz::fail("an opened file does not seal back to itself");
    } catch (const ZovFormatError &) { }

    // The input as a payload: it opens again whole, and flipping any one bit is refused.
    const QByteArray sealed = codec.encrypt(input);
    if (sealed.size() != input.size() + 52 || codec.decrypt(sealed) != input)
        Fuzz::fail("a sealed payload does not open to itself");
    QByteArray altered = sealed;
    const qsizetype at = size ? qsizetype(data[0]) * 257 % altered.size() : 0;
    altered[at] = char(altered[at] ^ (1 << (size > 1 ? data[1] % 8 : 0)));
    try {
        codec.decrypt(altered);
        Fuzz::fail("an altered file opened");
    } catch (const ZovFormatError &) { }
    // A file cut short anywhere is refused too.
    try {
        codec.decrypt(sealed.left(at));
        Fuzz::fail("a truncated file opened");
    } catch (const ZovFormatError &) { }
    return 0;
}
