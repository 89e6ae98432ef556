// The reference drives the compression function directly, which OpenSSL 3 only offers through its
// deprecated low-level SHA-256 API.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "backup/zov_backup_codec.h"
#include "platform/random_source.h"

#include <QByteArray>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <openssl/sha.h>

namespace {

constexpr qsizetype payloadSize = 64 * 1024 * 1024;

const QByteArray &payload()
{
    static const QByteArray bytes = [] {
        QByteArray out(payloadSize, Qt::Uninitialized);
        for (qsizetype i = 0; i < payloadSize; ++i)
            out[i] = char((i * 131 + (i >> 12)) & 0xFF);
        return out;
    }();
    return bytes;
}

// The floor for the codec's work: the SHA-256 compressions it cannot avoid, with nothing around them.
// Two per 32-byte keystream block over blocks that stay in cache, as the keystream's do; those blocks
// are independent of each other, so they run on several states in turn and the processor may overlap
// them. Then one per 64 bytes of tag input, a single chain streamed from the buffer itself (at least
// payloadSize bytes long).
void sha256Limit(const QByteArray &buffer)
{
    constexpr int chains = 8;
    const qsizetype keystreamBlocks = (payloadSize + 31) / 32;
    const auto *data = reinterpret_cast<const unsigned char *>(buffer.constData());

    std::array<SHA256_CTX, chains> states;
    for (SHA256_CTX &state : states)
        SHA256_Init(&state);
    std::array<unsigned char, SHA256_CBLOCK> block {};
    for (qsizetype i = 0; i < 2 * keystreamBlocks; ++i)
        SHA256_Transform(&states[i % chains], block.data());

    SHA256_CTX &tag = states[0];
    for (qsizetype offset = 0; offset < payloadSize; offset += SHA256_CBLOCK)
        SHA256_Transform(&tag, data + offset);
    // The 20 header bytes with the padding make one more inner block, and the outer hash one more.
    SHA256_Transform(&tag, block.data());
    SHA256_Transform(&tag, block.data());
    for (SHA256_CTX &state : states)
        benchmark::DoNotOptimize(state.h);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fresh buffer of the codec's output size, written once: the allocation and page faults that any
// codec returning a new buffer pays. On virtual machines a first-touch page fault can cost microseconds,
// which then outweighs the hashing, so this is reported apart from the compressions.
void freshOutput(qsizetype size)
{
    QByteArray out(size, '\0');
    benchmark::DoNotOptimize(out.data());
}

// Each iteration times the codec and then the references back to back, so that all see the same load
// on the shared machine. The reported time is the codec's; limit_ratio = compression time / codec time
// (the figure to hold at 0.7 or more), floor_ratio = (compression + fresh output time) / codec time.
template<typename Work>
void measureAgainstLimit(
    benchmark::State &state, const QByteArray &limitInput, qsizetype outputSize, Work work)
{
    double codecSeconds = 0;
    double limitSeconds = 0;
    double outputSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(work());
        const double codec = secondsSince(start);

        start = std::chrono::steady_clock::now();
        sha256Limit(limitInput);
        limitSeconds += secondsSince(start);

        start = std::chrono::steady_clock::now();
        freshOutput(outputSize);
        outputSeconds += secondsSince(start);

        codecSeconds += codec;
        state.SetIterationTime(codec);
    }
    const double bytes = double(payloadSize) * double(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["limit_ratio"] = limitSeconds / codecSeconds;
    state.counters["floor_ratio"] = (limitSeconds + outputSeconds) / codecSeconds;
    state.counters["limit_MiBps"] = bytes / limitSeconds / (1024.0 * 1024.0);
    state.counters["output_ms"] = outputSeconds * 1e3 / double(state.iterations());
}

void BM_ZovEncrypt(benchmark::State &state)
{
    SecureRandomSource random;
    const ZovBackupCodec codec(random);
    const QByteArray &input = payload();
    measureAgainstLimit(state, input, input.size() + 52, [&] { return codec.encrypt(input); });
}
BENCHMARK(BM_ZovEncrypt)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ZovDecrypt(benchmark::State &state)
{
    SecureRandomSource random;
    const ZovBackupCodec codec(random);
    const QByteArray file = codec.encrypt(payload());
    measureAgainstLimit(state, file, payloadSize, [&] { return codec.decrypt(file); });
}
BENCHMARK(BM_ZovDecrypt)->Unit(benchmark::kMillisecond)->UseManualTime();

// The reference on its own, for its throughput in the same units as the codec's.
void BM_Sha256Limit(benchmark::State &state)
{
    const QByteArray &input = payload();
    for (auto _ : state)
        sha256Limit(input);
    state.SetBytesProcessed(int64_t(payloadSize) * state.iterations());
}
BENCHMARK(BM_Sha256Limit)->Unit(benchmark::kMillisecond);

} // namespace
