/*
 * Fills a byte array from OpenSSL's RAND_bytes and throws when that fails, so unfilled bytes never
 * reach the caller.
 */
#include "platform/random_source.h"

#include <openssl/rand.h>
#include <stdexcept>

QByteArray SecureRandomSource::bytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("Generatore casuale non disponibile");
    return out;
}
