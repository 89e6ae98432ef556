#pragma once

#include "platform/clock.h"
#include "platform/random_source.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// What every fuzz target shares: the entry points libFuzzer calls, and stand-ins that make
// a run depend on its input alone.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace Fuzz {

inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Starts the application object the code under test expects (offscreen when it is a GUI one).
// Never destroyed: libFuzzer leaves by exit().
void startApplication(bool gui);

// Stops the run on a broken property, so libFuzzer keeps the input that broke it.
[[noreturn]] void fail(const char *what);

class FixedClock final : public Clock
{
public:
    qint64 nowEpochMicros() const override { return 1718000000000000; }
};

// A nonce the caller chooses, repeated as needed.
class FixedRandomSource final : public RandomSource
{
public:
    explicit FixedRandomSource(QByteArray pattern = QByteArray(1, '\x5a'))
        : m_pattern(std::move(pattern))
    { }
    QByteArray bytes(int count) override
    {
        QByteArray out;
        while (out.size() < count)
            out += m_pattern;
        return out.left(count);
    }

private:
    QByteArray m_pattern;
};

} // namespace Fuzz
