// SPDX-License-Identifier: GPL-3.0-or-later
// CEntryReader::Skip passes over long stored deflate blocks without inflating them, and
// Read reads their data straight into the caller's buffer: every byte, position, fault
// and progress count must be what inflating everything gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "support/temp_folder.h"
#include "verify/bundle_reader.h"

// Sets a reader to inflate everything, the reference the other ways are checked against.
struct CEntryReaderPlain {
    static void Set(CEntryReader& reader) { reader.m_plain = true; }
};

namespace {

std::string SkipRandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

std::string SkipText(std::size_t size, unsigned seed) {
    static const char* words[] = {"reel ", "crate ", "video ", "picture ", "device ", "model ", "policy\n", "zip "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) s += words[rng() % 8];
    s.resize(size);
    return s;
}

// A raw deflate stream made by zlib in parts, each at its own level and ending with
// its own flush (Z_NO_FLUSH, Z_BLOCK, Z_SYNC_FLUSH, Z_FULL_FLUSH); Z_FINISH at the end.
struct DeflatePart {
    int level;
    std::string data;
    int flush = Z_NO_FLUSH;
};

struct SkipStream {
    std::string bytes;  // compressed
    std::string plain;  // what it inflates to
};

SkipStream ZlibStream(const std::vector<DeflatePart>& parts) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, parts.front().level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    SkipStream out;
    std::vector<unsigned char> buf(1 << 16);
    auto drain = [&](int flush) {
        int err;
        do {
            z.next_out = buf.data();
            z.avail_out = static_cast<uInt>(buf.size());
            err = deflate(&z, flush);
            out.bytes.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && err != Z_STREAM_END));
    };
    int level = parts.front().level;
    for (const auto& part : parts) {
        if (part.level != level) {
            int err;
            do {
                z.next_out = buf.data();
                z.avail_out = static_cast<uInt>(buf.size());
                err = deflateParams(&z, part.level, Z_DEFAULT_STRATEGY);
                out.bytes.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
            } while (err == Z_BUF_ERROR);
            EXPECT_EQ(err, Z_OK);
            level = part.level;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data.data()));
        z.avail_in = static_cast<uInt>(part.data.size());
        drain(part.flush);
        out.plain += part.data;
    }
    drain(Z_FINISH);
    deflateEnd(&z);
    return out;
}

// A stream put together block by block: stored blocks written here, compressed ones by
// zlib with the output so far as its dictionary.
class BlockWriter {
public:
    BlockWriter& Stored(const std::string& data, bool final = false) {
        m_s.bytes += static_cast<char>(final ? 1 : 0);
        const unsigned n = static_cast<unsigned>(data.size());
        m_s.bytes += {static_cast<char>(n & 255), static_cast<char>(n >> 8), static_cast<char>(~n & 255),
                      static_cast<char>((~n >> 8) & 255)};
        m_s.bytes += data;
        m_s.plain += data;
        return *this;
    }
    // Compressed blocks; not final: they end with zlib's empty stored block.
    BlockWriter& Compressed(const std::string& data, bool final = false) {
        z_stream z{};
        EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        const std::size_t dict = std::min<std::size_t>(m_s.plain.size(), 32768);
        if (dict > 0)
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(m_s.plain.data() + m_s.plain.size() - dict),
                                 static_cast<uInt>(dict));
        std::vector<unsigned char> buf(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = buf.data();
        z.avail_out = static_cast<uInt>(buf.size());
        EXPECT_NE(deflate(&z, final ? Z_FINISH : Z_SYNC_FLUSH), Z_STREAM_ERROR);
        m_s.bytes.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
        deflateEnd(&z);
        m_s.plain += data;
        return *this;
    }
    BlockWriter& Raw(const std::string& bytes) {
        m_s.bytes += bytes;
        return *this;
    }
    SkipStream Done() const { return m_s; }

private:
    SkipStream m_s;
};

// One step of a reading: a Skip, a Read, or a Restart. For the plain reader a Skip is
// done as reads.
struct SkipOp {
    enum Kind { Skip, Read, Restart } kind;
    std::uint64_t count;
    bool counted = true;
};

struct OpResult {
    std::uint64_t value;  // Skip: 0/1, Read: bytes given
    std::string data;
    std::uint64_t position;
    std::string fault;
    std::uint64_t progress;
    bool operator==(const OpResult&) const = default;
};

std::ostream& operator<<(std::ostream& os, const OpResult& r) {
    return os << "{value " << r.value << ", " << r.data.size() << " bytes, position " << r.position << ", fault '"
              << r.fault << "', progress " << r.progress << "}";
}

constexpr std::uint64_t kEntryAt = 7;  // the entry's data starts after some other bytes

class EntrySkipTest : public ::testing::Test {
protected:
    // The stream as an entry of a file: storedSize bytes of it declared, fileBytes
    // of it in the file (both: all of it when npos).
    std::string WriteEntry(const std::string& stream, std::size_t fileBytes = std::string::npos) {
        const std::string body = stream.substr(0, std::min(fileBytes, stream.size()));
        return folder.Write("entry" + std::to_string(++m_files), std::string(kEntryAt, 'x') + body);
    }

    // Runs ops through a reader; plain: one that inflates everything, skips done as
    // reads of at most 16 KiB.
    std::vector<OpResult> Run(const std::string& path, std::uint64_t storedSize, const std::vector<SkipOp>& ops,
                              bool plain) {
        CBundleFile file;
        std::string reason;
        EXPECT_TRUE(file.Open(path, reason)) << reason;
        std::uint64_t progress = 0;
        file.SetProgress([&](std::uint64_t n) { progress += n; });
        CEntryReader reader(file, kEntryAt, storedSize, Z_DEFLATED);
        if (plain) CEntryReaderPlain::Set(reader);
        std::vector<OpResult> results;
        std::vector<unsigned char> buffer;
        for (const SkipOp& op : ops) {
            reader.SetCounted(op.counted);
            OpResult r{};
            if (op.kind == SkipOp::Restart) {
                reader.Restart();
                r.value = 1;
            } else if (op.kind == SkipOp::Skip && !plain) {
                r.value = reader.Skip(op.count) ? 1 : 0;
            } else if (op.kind == SkipOp::Skip) {
                unsigned char scratch[16384];
                std::uint64_t left = op.count;
                r.value = 1;
                while (left > 0) {
                    const std::size_t got =
                        reader.Read(scratch, static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof scratch)));
                    if (got == 0) {
                        r.value = 0;
                        break;
                    }
                    left -= got;
                }
            } else {
                buffer.resize(static_cast<std::size_t>(op.count));
                r.value = reader.Read(buffer.data(), buffer.size());
                r.data.assign(reinterpret_cast<char*>(buffer.data()), static_cast<std::size_t>(r.value));
            }
            r.position = reader.Position();
            r.fault = reader.FaultText();
            r.progress = progress;
            EXPECT_EQ(reader.Failed(), !r.fault.empty());
            results.push_back(std::move(r));
        }
        return results;
    }

    // The reader and a plain one agree at every step.
    void ExpectSame(const std::string& path, std::uint64_t storedSize, const std::vector<SkipOp>& ops,
                    const std::string& what) {
        const auto plain = Run(path, storedSize, ops, true);
        const auto skipped = Run(path, storedSize, ops, false);
        ASSERT_EQ(plain.size(), skipped.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            if (plain[i] == skipped[i]) continue;
            std::string steps;
            for (std::size_t j = 0; j <= i; ++j)
                steps += (ops[j].kind == SkipOp::Skip ? " skip " : ops[j].kind == SkipOp::Read ? " read " : " restart ") +
                         std::to_string(ops[j].count) +
                         (ops[j].counted ? "" : "(quiet)");
            ADD_FAILURE() << what << ": step " << i << " of" << steps << "\n plain:   " << plain[i]
                          << "\n passing: " << skipped[i];
            return;
        }
    }

    CTempFolder folder;

private:
    int m_files = 0;
};

// Where the stream's blocks end, in output bytes.
std::vector<std::uint64_t> BlockEnds(const std::string& stream) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    std::vector<unsigned char> out(1 << 16);
    std::vector<std::uint64_t> ends;
    std::uint64_t total = 0;
    for (;;) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int err = inflate(&z, Z_BLOCK);
        total += out.size() - z.avail_out;
        if (err != Z_OK) break;
        if (z.data_type & 128) ends.push_back(total);
    }
    inflateEnd(&z);
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    return ends;
}

// Skip patterns over a stream of `total` output bytes: landing at block ends and a
// little either side, inside blocks, past the end, in several steps, and random ones.
std::vector<std::vector<SkipOp>> SkipPatterns(const std::vector<std::uint64_t>& ends, std::uint64_t total,
                                              unsigned seed) {
    std::vector<std::vector<SkipOp>> patterns;
    const std::uint64_t rest = total + 100000;
    auto tailReads = [&](std::vector<SkipOp> ops) {
        ops.push_back({SkipOp::Read, 3000});
        ops.push_back({SkipOp::Skip, 70000});
        ops.push_back({SkipOp::Read, 1});
        ops.push_back({SkipOp::Read, rest});
        ops.push_back({SkipOp::Read, 10});
        ops.push_back({SkipOp::Skip, 1});
        return ops;
    };
    std::vector<std::uint64_t> points = ends;
    // At most about 24 block ends, spread over the stream.
    if (points.size() > 24) {
        std::vector<std::uint64_t> some;
        for (std::size_t i = 0; i < 24; ++i) some.push_back(points[i * points.size() / 24]);
        some.push_back(points.back());
        points = some;
    }
    for (const std::uint64_t p : points)
        for (const std::int64_t d : {-5000, -1, 0, 1, 2, 5000}) {
            if (static_cast<std::int64_t>(p) + d < 0) continue;
            patterns.push_back(tailReads({{SkipOp::Skip, p + d}}));
        }
    for (const std::uint64_t n : {total - 1, total, total + 1, total + 100000, std::uint64_t{0}})
        patterns.push_back(tailReads({{SkipOp::Skip, n}}));
    // Skips one after another, to the end of the stream and past it.
    std::vector<SkipOp> steps;
    for (std::uint64_t at = 0; at < total + 200000; at += 40000) steps.push_back({SkipOp::Skip, 40000});
    patterns.push_back(steps);
    // Back to the start after a pass, while passing and after the end.
    patterns.push_back(tailReads({{SkipOp::Skip, total / 2}, {SkipOp::Restart, 0}, {SkipOp::Skip, total / 3}}));
    patterns.push_back(tailReads({{SkipOp::Skip, total + 5}, {SkipOp::Restart, 0}, {SkipOp::Skip, total - 2}}));
    // Quiet skips (not counted as progress), then counted reads.
    patterns.push_back(tailReads({{SkipOp::Skip, total / 2, false}, {SkipOp::Skip, 1, false}}));
    // Reads alone: landing on block ends and either side of them, then bytes one at a
    // time and reads of a block's length and more.
    auto tailOfReads = [&](std::vector<SkipOp> ops) {
        for (const std::uint64_t n : {1, 1, 2, 65535, 1, 65536, 131072, 1})
            ops.push_back({SkipOp::Read, n});
        ops.push_back({SkipOp::Read, rest});
        ops.push_back({SkipOp::Read, 1});
        return ops;
    };
    for (const std::uint64_t p : points)
        for (const std::int64_t d : {-2, -1, 0, 1}) {
            if (static_cast<std::int64_t>(p) + d < 1) continue;
            patterns.push_back(tailOfReads({{SkipOp::Read, p + d}}));
            patterns.push_back(tailOfReads({{SkipOp::Skip, p + d - 1}, {SkipOp::Read, 1}}));
        }
    patterns.push_back(tailOfReads({}));
    patterns.push_back({{SkipOp::Read, rest}, {SkipOp::Read, 1}});
    // Reads from one block end to the next, and to a byte before and after each.
    for (const std::int64_t d : {0, -1, 1}) {
        std::vector<SkipOp> ops;
        std::uint64_t at = 0;
        for (const std::uint64_t e : ends) {
            const std::uint64_t to = static_cast<std::int64_t>(e) + d > static_cast<std::int64_t>(at) ? e + d : at + 1;
            ops.push_back({SkipOp::Read, to - at});
            at = to;
        }
        ops.push_back({SkipOp::Read, 10});
        patterns.push_back(ops);
    }
    // Reads of one size after another through the whole stream.
    for (const std::uint64_t size : {4093, 65535, 65536, 100000, 131072}) {
        std::vector<SkipOp> ops;
        for (std::uint64_t at = 0; at < total + 2 * size; at += size) ops.push_back({SkipOp::Read, size});
        patterns.push_back(ops);
    }
    std::mt19937 rng(seed);
    for (int i = 0; i < 20; ++i) {
        std::vector<SkipOp> ops;
        std::uint64_t at = 0;
        while (at < total + 50000 && ops.size() < 40) {
            const unsigned kind = rng() % 20;
            const std::uint64_t n = rng() % 4 == 0 ? rng() % 8 : rng() % (total / 4 + 2);
            ops.push_back({kind == 0 ? SkipOp::Restart : kind < 7 ? SkipOp::Read : SkipOp::Skip, n, rng() % 5 != 0});
            at += n;
        }
        patterns.push_back(ops);
    }
    return patterns;
}

struct StreamCase {
    const char* name;
    std::function<SkipStream()> make;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class SkipEquivalenceTest : public EntrySkipTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(SkipEquivalenceTest, SkipsAsReadingDoes) {
    const SkipStream s = GetParam().make();
    // The stream is what zlib inflates it to.
    const std::string path = WriteEntry(s.bytes);
    ASSERT_EQ(Run(path, s.bytes.size(), {{SkipOp::Read, s.plain.size() + 1}}, true).front().data, s.plain);
    const auto ends = BlockEnds(s.bytes);
    int n = 0;
    for (const auto& ops : SkipPatterns(ends, s.plain.size(), 7))
        ExpectSame(path, s.bytes.size(), ops, std::string(GetParam().name) + " pattern " + std::to_string(n++));
}

SkipStream MixedZlib() {
    return ZlibStream({{6, SkipText(70000, 1)},
                       {0, SkipRandomBytes(400000, 2)},
                       {6, SkipText(50000, 3), Z_FULL_FLUSH},
                       {6, SkipRandomBytes(300000, 4), Z_SYNC_FLUSH},
                       {6, SkipText(30000, 5)}});
}

// Compressed text that refers back into stored data it follows, and past it into
// compressed text before it: the window after a pass must hold both.
SkipStream LooksBack() {
    const std::string text = SkipText(20000, 9);
    const std::string shortRandom = SkipRandomBytes(9000, 10);
    const std::string longRandom = SkipRandomBytes(200000, 11);
    BlockWriter w;
    w.Compressed(text).Stored(shortRandom).Compressed(text + shortRandom.substr(100, 3000));
    w.Stored(longRandom.substr(0, 60000)).Stored(longRandom.substr(60000, 60000)).Stored(longRandom.substr(120000, 2000));
    w.Stored(std::string()).Stored(longRandom.substr(122000, 1000));
    w.Compressed(longRandom.substr(90000, 20000) + longRandom.substr(121000, 2000) + text);
    w.Stored(SkipRandomBytes(30000, 12)).Compressed(text.substr(0, 5000) + longRandom.substr(121500, 1500), true);
    return w.Done();
}

// Many empty stored blocks between long ones, and short stored blocks.
SkipStream EmptyStoredBlocks() {
    BlockWriter w;
    w.Stored(SkipRandomBytes(40000, 20));
    for (int i = 0; i < 20000; ++i) w.Stored(std::string());
    w.Stored(SkipRandomBytes(30000, 21));
    for (int i = 0; i < 50; ++i) w.Stored(SkipRandomBytes(i * 37 % 1500, 22 + i));
    w.Stored(SkipRandomBytes(20000, 80)).Stored(std::string()).Compressed(SkipText(5000, 81));
    w.Stored(SkipRandomBytes(65535, 82)).Stored(std::string(), true);
    return w.Done();
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SkipEquivalenceTest,
    ::testing::Values(
        StreamCase{"StoredOnly", [] { return ZlibStream({{0, SkipRandomBytes(900000, 30)}}); }},
        StreamCase{"IncompressibleAtDefaultLevel", [] { return ZlibStream({{6, SkipRandomBytes(700000, 31)}}); }},
        StreamCase{"Mixed", MixedZlib},
        StreamCase{"CompressedFirstStoredLast",
                   [] { return ZlibStream({{6, SkipText(40000, 40)}, {0, SkipRandomBytes(300000, 41)}}); }},
        StreamCase{"LooksBackOverStoredData", LooksBack},
        StreamCase{"EmptyAndShortStoredBlocks", EmptyStoredBlocks},
        StreamCase{"TextOnly", [] { return ZlibStream({{6, SkipText(300000, 50)}}); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Broken streams: every fault found where reading everything finds it, with its text.
struct BreakCase {
    const char* name;
    std::function<void(std::string& stream, std::uint64_t& storedSize, std::size_t& fileBytes)> damage;
};

// A stored-only stream in long blocks, so that every damage lands in one.
SkipStream BrokenBase() {
    BlockWriter w;
    const std::string data = SkipRandomBytes(800000, 60);
    for (std::size_t at = 0; at < data.size(); at += 50000) w.Stored(data.substr(at, 50000));
    w.Compressed(SkipText(20000, 61)).Stored(SkipRandomBytes(40000, 62), true);
    return w.Done();
}

// Offset of the header of the stored block that holds stream byte `near` or follows it.
std::size_t StoredHeadNear(const std::string& s, std::size_t near) {
    std::size_t at = 0;
    while (at + 5 <= s.size()) {
        const unsigned len = static_cast<unsigned char>(s[at + 1]) | static_cast<unsigned char>(s[at + 2]) << 8;
        if (at + 5 + len > near) return at;
        at += 5 + len;
    }
    return at;
}

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class SkipFaultTest : public EntrySkipTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(SkipFaultTest, FaultsAsReadingDoes) {
    const SkipStream s = BrokenBase();
    std::string stream = s.bytes;
    std::uint64_t storedSize = stream.size();
    std::size_t fileBytes = std::string::npos;
    GetParam().damage(stream, storedSize, fileBytes);
    const std::string path = WriteEntry(stream, fileBytes);
    // The damage shows when everything is read.
    const auto whole = Run(path, storedSize, {{SkipOp::Read, s.plain.size() + 100}, {SkipOp::Read, 10}}, true);
    EXPECT_FALSE(whole.back().fault.empty());
    const auto ends = BlockEnds(s.bytes);
    int n = 0;
    for (const auto& ops : SkipPatterns(ends, s.plain.size(), 3))
        ExpectSame(path, storedSize, ops, std::string(GetParam().name) + " pattern " + std::to_string(n++));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, SkipFaultTest,
    ::testing::Values(
        BreakCase{"FlippedLengthCheck",
                  [](std::string& s, std::uint64_t&, std::size_t&) { s[StoredHeadNear(s, 300000) + 3] ^= 0x10; }},
        BreakCase{"TypeThree",
                  [](std::string& s, std::uint64_t&, std::size_t&) { s[StoredHeadNear(s, 500000)] |= 6; }},
        BreakCase{"TrailingBytes", [](std::string& s, std::uint64_t& size, std::size_t&) {
                      s += "trailing";
                      size = s.size();
                  }},
        BreakCase{"CutInStoredData",
                  [](std::string&, std::uint64_t& size, std::size_t&) { size = 262144 + 1000; }},
        BreakCase{"CutInStoredHeader",
                  [](std::string& s, std::uint64_t& size, std::size_t&) { size = StoredHeadNear(s, 400000) + 3; }},
        BreakCase{"CutAtStoredBlockEnd",
                  [](std::string& s, std::uint64_t& size, std::size_t&) { size = StoredHeadNear(s, 600000); }},
        BreakCase{"CutInFinalBlock",
                  [](std::string& s, std::uint64_t& size, std::size_t&) { size = s.size() - 100; }},
        BreakCase{"FileEndsInStoredData",
                  [](std::string&, std::uint64_t&, std::size_t& file) { file = 3 * 262144 + 5000; }},
        BreakCase{"FileEndsAtPieceEnd", [](std::string&, std::uint64_t&, std::size_t& file) { file = 262144; }},
        BreakCase{"FileEndsInLastPiece",
                  [](std::string& s, std::uint64_t&, std::size_t& file) { file = s.size() - 3; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Randomized streams and readings: block kinds, lengths and damage drawn from a seed.
TEST_F(EntrySkipTest, RandomStreamsAndSkips) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 12; ++round) {
        BlockWriter w;
        const int blocks = 3 + static_cast<int>(rng() % 12);
        for (int b = 0; b < blocks; ++b) {
            const unsigned kind = rng() % 6;
            const bool last = b + 1 == blocks;
            if (kind == 0)
                w.Compressed(SkipText(1 + rng() % 40000, rng()), last);
            else if (kind == 1)
                w.Stored(std::string(), last);
            else
                w.Stored(SkipRandomBytes(rng() % 65536, rng()), last);
        }
        SkipStream s = w.Done();
        std::string stream = s.bytes;
        std::uint64_t storedSize = stream.size();
        std::size_t fileBytes = std::string::npos;
        switch (rng() % 5) {
        case 0: stream[rng() % stream.size()] ^= static_cast<char>(1 + rng() % 255); break;
        case 1: storedSize = rng() % stream.size(); break;
        case 2: fileBytes = rng() % stream.size(); break;
        default: break;
        }
        const std::string path = WriteEntry(stream, fileBytes);
        int n = 0;
        for (const auto& ops : SkipPatterns(BlockEnds(s.bytes), s.plain.size(), rng()))
            ExpectSame(path, storedSize, ops, "round " + std::to_string(round) + " pattern " + std::to_string(n++));
        if (HasFailure()) return;
    }
}

// Streams zlib makes from random parts: levels switched and flushes of every kind, so
// that stored blocks start at every bit offset after compressed ones.
TEST_F(EntrySkipTest, RandomZlibStreamsAndSkips) {
    std::mt19937 rng(777);
    const int flushes[] = {Z_NO_FLUSH, Z_BLOCK, Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_PARTIAL_FLUSH};
    const int levels[] = {0, 1, 6, 9};
    for (int round = 0; round < 16; ++round) {
        std::vector<DeflatePart> parts;
        const int count = 2 + static_cast<int>(rng() % 8);
        for (int p = 0; p < count; ++p) {
            const std::size_t size = 1 + rng() % 90000;
            parts.push_back({levels[rng() % 4], rng() % 2 ? SkipText(size, rng()) : SkipRandomBytes(size, rng()),
                             flushes[rng() % 5]});
        }
        const SkipStream s = ZlibStream(parts);
        const std::string path = WriteEntry(s.bytes);
        int n = 0;
        for (const auto& ops : SkipPatterns(BlockEnds(s.bytes), s.plain.size(), rng()))
            ExpectSame(path, s.bytes.size(), ops, "zlib round " + std::to_string(round) + " pattern " + std::to_string(n++));
        if (HasFailure()) return;
    }
}

// A deflate stream written bit by bit: fixed-code blocks of literals and stored blocks,
// so that a stored block can start at any bit of a byte.
class DeflateBits {
public:
    // A fixed-code block of literals (a byte from 144 up takes 9 bits, below 8).
    DeflateBits& Fixed(const std::string& literals, bool final = false) {
        Put(final ? 1 : 0, 1);
        Put(1, 2);
        for (const char c : literals) {
            const unsigned v = static_cast<unsigned char>(c);
            if (v < 144)
                PutCode(0x30 + v, 8);
            else
                PutCode(0x190 + v - 144, 9);
        }
        PutCode(0, 7);  // end of block
        m_s.plain += literals;
        return *this;
    }
    DeflateBits& Stored(const std::string& data, bool final = false) {
        Put(final ? 1 : 0, 1);
        Put(0, 2);
        while (m_bits != 0) Put(0, 1);
        const unsigned n = static_cast<unsigned>(data.size());
        Put(n, 16);
        Put(~n & 0xffff, 16);
        m_s.bytes += data;
        m_s.plain += data;
        return *this;
    }
    SkipStream Done() {
        while (m_bits != 0) Put(0, 1);
        return m_s;
    }

private:
    void Put(unsigned value, int count) {
        for (int i = 0; i < count; ++i) PutBit((value >> i) & 1);
    }
    // Codes go most significant bit first.
    void PutCode(unsigned code, int length) {
        for (int i = length - 1; i >= 0; --i) PutBit((code >> i) & 1);
    }
    void PutBit(unsigned bit) {
        if (m_bits == 0) m_s.bytes += '\0';
        m_s.bytes.back() = static_cast<char>(m_s.bytes.back() | (bit << m_bits));
        m_bits = (m_bits + 1) % 8;
    }
    SkipStream m_s;
    int m_bits = 0;
};

// A long stored block after a fixed-code block that ends at each bit of a byte.
TEST_F(EntrySkipTest, StoredBlockAtEveryBitOffset) {
    for (int high = 0; high < 8; ++high) {
        // 3 + 7 bits of block header and end, 8 per low literal, 9 per high one.
        const std::string literals = std::string(5, 'a') + std::string(static_cast<std::size_t>(high), '\xf0');
        DeflateBits d;
        d.Fixed(literals).Stored(SkipRandomBytes(20000, 90 + high)).Fixed(literals + "x");
        d.Stored(SkipRandomBytes(30000, 100 + high)).Fixed(std::string(static_cast<std::size_t>(high) + 1, '\xf1'));
        d.Stored(SkipRandomBytes(9000, 110 + high), true);
        const SkipStream s = d.Done();
        const std::string path = WriteEntry(s.bytes);
        ASSERT_EQ(Run(path, s.bytes.size(), {{SkipOp::Read, s.plain.size() + 1}}, true).front().data, s.plain);
        int n = 0;
        for (const auto& ops : SkipPatterns(BlockEnds(s.bytes), s.plain.size(), 40 + high))
            ExpectSame(path, s.bytes.size(), ops, "offset " + std::to_string(high) + " pattern " + std::to_string(n++));
    }
}

// A hostile stream: a million empty stored blocks, after a long one and after a short one.
TEST_F(EntrySkipTest, MillionEmptyStoredBlocks) {
    BlockWriter w;
    w.Stored(SkipRandomBytes(40000, 120));
    for (int i = 0; i < 1000000; ++i) w.Stored(std::string());
    w.Stored(SkipRandomBytes(100, 121));
    for (int i = 0; i < 1000000; ++i) w.Stored(std::string());
    w.Stored(SkipRandomBytes(30000, 122), true);
    const SkipStream s = w.Done();
    const std::string path = WriteEntry(s.bytes);
    const std::uint64_t total = s.plain.size();
    const std::vector<std::vector<SkipOp>> patterns = {
        {{SkipOp::Skip, total - 1}, {SkipOp::Read, 10}},
        {{SkipOp::Skip, 40050}, {SkipOp::Read, 100}, {SkipOp::Skip, 20000}, {SkipOp::Read, total}},
        {{SkipOp::Skip, total + 1}},
    };
    for (const auto& ops : patterns) ExpectSame(path, s.bytes.size(), ops, "empty blocks");
}

// Bytes this process has read from files so far.
std::uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// An entry's reader whose file counts what is told to the progress.
struct CountedEntry {
    explicit CountedEntry(const std::string& path, std::uint64_t storedSize) {
        std::string reason;
        opened = file.Open(path, reason);
        file.SetProgress([this](std::uint64_t n) { progress += n; });
        reader = std::make_unique<CEntryReader>(file, kEntryAt, storedSize, Z_DEFLATED);
    }
    CBundleFile file;
    bool opened = false;
    std::uint64_t progress = 0;
    std::unique_ptr<CEntryReader> reader;
};

TEST_F(EntrySkipTest, StoredDataIsPassedOverUnread) {
    const SkipStream s = ZlibStream({{6, SkipRandomBytes(6000000, 70)}});
    CountedEntry entry(WriteEntry(s.bytes), s.bytes.size());
    ASSERT_TRUE(entry.opened);
    std::uint64_t& progress = entry.progress;
    CEntryReader& reader = *entry.reader;
    const std::uint64_t before = BytesReadSoFar();
    ASSERT_TRUE(reader.Skip(s.plain.size() - 100));
    const std::uint64_t read = BytesReadSoFar() - before;
    EXPECT_LT(read, s.bytes.size() / 8);
    // Passed over, yet told to the progress as read.
    EXPECT_GE(progress, s.bytes.size() - 300000);
    std::string rest(200, '\0');
    EXPECT_EQ(reader.Read(reinterpret_cast<unsigned char*>(rest.data()), rest.size()), 100u);
    EXPECT_EQ(rest.substr(0, 100), s.plain.substr(s.plain.size() - 100));
    EXPECT_EQ(progress, s.bytes.size());
}

// Reads take stored data straight from the file, once: no piece of it read again per
// read, and every byte told to the progress once.
TEST_F(EntrySkipTest, StoredDataIsReadOnce) {
    const SkipStream s = ZlibStream({{0, SkipRandomBytes(6000000, 72)}});
    CountedEntry entry(WriteEntry(s.bytes), s.bytes.size());
    ASSERT_TRUE(entry.opened);
    std::uint64_t& progress = entry.progress;
    CEntryReader& reader = *entry.reader;
    const std::uint64_t before = BytesReadSoFar();
    std::string all;
    std::vector<unsigned char> buffer(128 * 1024);
    while (const std::size_t got = reader.Read(buffer.data(), buffer.size()))
        all.append(reinterpret_cast<const char*>(buffer.data()), got);
    const std::uint64_t read = BytesReadSoFar() - before;
    EXPECT_FALSE(reader.Failed()) << reader.FaultText();
    EXPECT_TRUE(all == s.plain);
    EXPECT_EQ(progress, s.bytes.size());
    EXPECT_LE(read, s.bytes.size() + 64 * 1024);
}

TEST_F(EntrySkipTest, CancelIsSeenWhilePassing) {
    const SkipStream s = ZlibStream({{0, SkipRandomBytes(4000000, 71)}});
    const std::string path = WriteEntry(s.bytes);
    CBundleFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, reason));
    std::atomic<bool> cancel{false};
    std::uint64_t progress = 0, cancelledAt = 0;
    file.SetCancel(&cancel);
    file.SetProgress([&](std::uint64_t n) {
        progress += n;
        if (progress >= 1000000 && !cancel) {
            cancel = true;
            cancelledAt = progress;
        }
    });
    CEntryReader reader(file, kEntryAt, s.bytes.size(), Z_DEFLATED);
    EXPECT_THROW(reader.Skip(s.plain.size()), CVerifyCancelled);
    EXPECT_GT(cancelledAt, 0u);
    EXPECT_LE(reader.Position(), cancelledAt + 256 * 1024);
}

}  // namespace
