#pragma once

#include <QByteArray>

// Source of uniformly distributed random bytes.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual QByteArray bytes(int count) = 0;
};

// The operating system's cryptographically secure generator, through OpenSSL's RAND_bytes.
class SecureRandomSource final : public RandomSource
{
public:
    QByteArray bytes(int count) override;
};
