// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the file digest, the CRC-32 and the zip cipher, in MB/s (10^6 bytes per second).
//   codec_bench [folder for the temporary file]
//   codec_bench crc        (the CRC-32 alone)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "crc32.h"
#include "file.h"
#include "md5.h"
#include "zip_crypto.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

struct Times {
    double wall, cpu;  // cpu: this thread's own time, less disturbed on a shared machine
};

double ThreadCpu() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void Fill(unsigned char* p, std::size_t n) {
    std::uint32_t x = 0x12345678u;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        p[i] = static_cast<unsigned char>(x >> 24);
    }
}

void Report(const char* what, std::size_t bytes, Times t) {
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("%-36s %8.1f MB/s wall %8.1f MB/s cpu  (%zu MiB, %.3f s wall, %.3f s cpu)\n", what, mb / t.wall,
                mb / t.cpu, bytes / kMiB, t.wall, t.cpu);
}

// Best of a few runs, so one disturbed run on a shared machine does not decide.
template <class F>
Times Best(int runs, F&& f) {
    Times best{1e30, 1e30};
    for (int i = 0; i < runs; ++i) {
        const auto wall = std::chrono::steady_clock::now();
        const double cpu = ThreadCpu();
        f();
        best.cpu = std::min(best.cpu, ThreadCpu() - cpu);
        best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
    }
    return best;
}

void BenchMd5File(const std::filesystem::path& folder) {
    const std::size_t size = 512 * kMiB;
    const auto path = folder / ("reelcrate_bench_" + std::to_string(::getpid()) + ".bin");
    {
        std::vector<unsigned char> chunk(8 * kMiB);
        Fill(chunk.data(), chunk.size());
        CFile out(path.string(), CFile::modeWrite | CFile::modeCreate);
        for (std::size_t done = 0; done < size; done += chunk.size()) out.Write(chunk.data(), chunk.size());
        out.Close();
    }
    std::string digest = MD5File(path.string());  // warm read: the file is in the page cache now
    const Times s = Best(3, [&] { digest = MD5File(path.string()); });
    std::filesystem::remove(path);
    Report("MD5File (cached file)", size, s);
    std::printf("  digest %s\n", digest.c_str());
}

// zlib's CRC-32 against the folded one: once over one long buffer (from memory), once
// over a 256 KiB buffer again and again (from the cache, as the check's reads are).
void BenchCrc32() {
    const std::size_t size = 256 * kMiB;
    auto data = std::make_unique<unsigned char[]>(size);
    Fill(data.get(), size);
    const std::size_t piece = 256 * 1024;
    struct Way {
        const char* name;
        std::uint32_t (*crc)(std::uint32_t, const unsigned char*, std::size_t);
    };
    std::vector<Way> ways = {{"zlib", crc32_paths::Portable}};
    if (crc32_paths::FoldedAvailable()) ways.push_back({"folded", crc32_paths::Folded});
    for (const Way& way : ways) {
        std::uint32_t whole = 0, pieces = 0;
        const Times s = Best(3, [&] { whole = way.crc(0, data.get(), size); });
        Report((std::string("CRC-32 ") + way.name + ", 256 MiB").c_str(), size, s);
        const Times p = Best(3, [&] {
            pieces = 0;
            for (std::size_t done = 0; done < size; done += piece) pieces = way.crc(pieces, data.get(), piece);
        });
        Report((std::string("CRC-32 ") + way.name + ", 256 KiB again").c_str(), size, p);
        std::printf("  crc %08x %08x\n", whole, pieces);
    }
}

void BenchZipCrypto() {
    const std::size_t size = 256 * kMiB;
    auto data = std::make_unique<unsigned char[]>(size);
    Fill(data.get(), size);
    const Times s = Best(3, [&] {
        CZipCrypto crypto("bench password");
        crypto.Encrypt(data.get(), size);
    });
    Report("CZipCrypto::Encrypt", size, s);
    std::printf("  check %02x%02x%02x%02x\n", data[0], data[1], data[size / 2], data[size - 1]);
}

// Three packages' ciphers over the same bytes: one after another, then interleaved.
void BenchZipCryptoThree() {
    const std::size_t size = 64 * kMiB;
    auto plain = std::make_unique<unsigned char[]>(size);
    Fill(plain.get(), size);
    std::vector<std::unique_ptr<unsigned char[]>> out;
    for (int i = 0; i < 3; ++i) out.push_back(std::make_unique<unsigned char[]>(size));
    unsigned char* outs[3] = {out[0].get(), out[1].get(), out[2].get()};
    const Times apart = Best(3, [&] {
        for (int i = 0; i < 3; ++i) {
            CZipCrypto crypto("qovmt");
            std::copy(plain.get(), plain.get() + size, outs[i]);
            crypto.Encrypt(outs[i], size);
        }
    });
    Report("3 ciphers one after another", 3 * size, apart);
    const Times together = Best(3, [&] {
        CZipCrypto a("qovmt"), b("qovmt"), c("qovmt");
        CZipCrypto* ciphers[3] = {&a, &b, &c};
        CZipCrypto::EncryptEach(ciphers, outs, 3, plain.get(), size);
    });
    Report("3 ciphers interleaved (EncryptEach)", 3 * size, together);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
    try {
        if (folder == "crc") {
            BenchCrc32();
            return 0;
        }
        BenchMd5File(folder);
        BenchCrc32();
        BenchZipCrypto();
        BenchZipCryptoThree();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "codec_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
