// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the packages' entries in parts: the entries of the three packages in step,
// each package cut into up to four parts read side by side on two threads, and the
// parts' findings joined as one pass through each package would have made them.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "verify/bundle_reader.h"
#include "verify/entry_decoder.h"
#include "verify/package_check.h"
#include "verify/piece_worker.h"
#include "verify/stop_on_leave.h"

// Three entries of one size, piece by piece: the reading thread reads and decrypts a
// piece of each while another decodes (inflate, CRC, MD5) the pieces before. The
// packages carry the same media, so the decrypted bytes are mostly the same in all
// three: while a package's bytes match the first package's byte for byte it follows it
// (nothing of its own is decoded), and at the first piece that differs, or at the end,
// it takes over the first decoder's state, which is what its own bytes up to there
// would have given. Stops early when one package ends; the rest then goes one by one.
// A step is Prepare (read, encryption headers), the caller's decryption of what it
// gives, then Decrypted, so that the caller can decrypt two of these at once.
class CPackageScan::Together {
public:
    Together(Round& round, CPieceWorker& worker) : m_round(round), m_worker(worker) {
        for (std::size_t i = 0; i < 3; ++i) {
            m_decoders[i] = round[i].second.decoder.get();
            m_spare[i].reset(new unsigned char[kPackagePiece]);
            m_buffers[0][i] = round[i].first->m_buffer.get();
            m_buffers[1][i] = m_spare[i].get();
        }
    }
    Together(const Together&) = delete;
    Together& operator=(const Together&) = delete;
    // Waits for the last piece's decoding, which uses this object's buffers.
    ~Together() {
        try {
            m_worker.Wait();
        } catch (...) {
            // Leaving on another exception already.
        }
    }

    bool Done() const { return m_done; }
    CEntryDecoder* const* Decoders() { return m_decoders; }
    unsigned char* const* Rest() { return m_rest; }

    // Reads the next piece of each; how many bytes of each are at Rest() to decrypt
    // (0: nothing this step).
    std::size_t Prepare() {
        if (m_done) return 0;
        if (m_round[0].second.left == 0) return Finish(), 0;
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(m_round[0].second.left, kPackagePiece));
        unsigned char** data = m_buffers[m_flip];
        std::size_t got[3];
        for (std::size_t i = 0; i < 3; ++i) got[i] = m_round[i].first->m_reader->Fill(data[i], piece);
        if (got[0] < piece || got[1] < piece || got[2] < piece) {
            // A package ends early: what each got goes in one by one.
            Wait();
            CatchUp();
            for (std::size_t i = 0; i < 3; ++i) {
                m_decoders[i]->Feed(data[i], got[i]);
                m_round[i].second.left -= got[i];
            }
            m_done = true;
            return 0;
        }
        for (auto& r : m_round) r.second.left -= piece;
        m_skip = 0;
        if (!m_decoders[0]->PastHeader() || !m_decoders[1]->PastHeader() || !m_decoders[2]->PastHeader()) {
            Wait();
            CatchUp();
            if (!m_first || piece <= CZipCrypto::kHeaderSize) {
                CEntryDecoder::FeedEach(m_decoders, data, 3, piece);
                NextPiece();
                return 0;
            }
            // Each checks its own header; the rest of the piece goes on as below.
            m_skip = CZipCrypto::kHeaderSize;
            CEntryDecoder::FeedEach(m_decoders, data, 3, m_skip);
        }
        for (std::size_t i = 0; i < 3; ++i) m_rest[i] = data[i] + m_skip;
        m_length = piece - m_skip;
        return m_length;
    }

    // After the caller decrypted the bytes at Rest(): which packages follow the first,
    // then their decoding starts on another thread.
    void Decrypted() {
        bool adopt[3] = {false, false, false}, consume[3] = {true, true, true};
        // Only asked right after the headers, when no decoding is under way (Prepare
        // waited for it); later the last piece may still be changing it.
        const bool leaderSound = m_skip > 0 && m_decoders[0]->GetFault() == CEntryDecoder::Fault::None;
        for (std::size_t i = 1; i < 3; ++i) {
            const bool same = std::memcmp(m_rest[i], m_rest[0], m_length) == 0;
            if (m_skip > 0) {
                // The first bytes after the headers: a sound decoder may start following.
                m_follows[i] = same && leaderSound && m_decoders[i]->GetFault() == CEntryDecoder::Fault::None &&
                               m_decoders[i]->DecodesLike(*m_decoders[0]);
            } else if (m_follows[i] && !same) {
                adopt[i] = true;
                m_follows[i] = false;
            }
            consume[i] = !m_follows[i];
        }
        Wait();
        // The pointers by value: the next Prepare points m_rest at the other buffers.
        const std::array<CEntryDecoder*, 3> decoders = {m_decoders[0], m_decoders[1], m_decoders[2]};
        const std::array<unsigned char*, 3> rest = {m_rest[0], m_rest[1], m_rest[2]};
        auto decode = [decoders, rest, length = m_length, adopt, consume] {
            for (std::size_t i = 1; i < 3; ++i)
                if (adopt[i]) decoders[i]->Adopt(*decoders[0]);
            for (std::size_t i = 0; i < 3; ++i)
                if (consume[i]) decoders[i]->Consume(rest[i], length);
        };
        m_worker.Start(decode);
        NextPiece();
    }

private:
    void NextPiece() {
        m_flip ^= 1;
        m_first = false;
    }
    void Wait() { m_worker.Wait(); }
    // Only while decoder 0 has consumed exactly what the follower's bytes hold.
    void CatchUp() {
        for (std::size_t i = 1; i < 3; ++i)
            if (m_follows[i]) {
                m_decoders[i]->Adopt(*m_decoders[0]);
                m_follows[i] = false;
            }
    }
    void Finish() {
        Wait();
        CatchUp();
        m_done = true;
    }

    Round& m_round;
    CPieceWorker& m_worker;
    CEntryDecoder* m_decoders[3];
    std::unique_ptr<unsigned char[]> m_spare[3];
    unsigned char* m_buffers[2][3];
    unsigned char* m_rest[3] = {};
    std::size_t m_length = 0;
    std::size_t m_skip = 0;
    int m_flip = 0;
    bool m_first = true;
    bool m_done = false;
    // m_follows[i]: decoder i has been fed nothing since its bytes matched decoder 0's.
    bool m_follows[3] = {false, false, false};
};

// The entries of some packages, an entry of each at a time: small or odd rounds are
// read whole as they come, a round of three alike is handed out piece by piece.
class CPackageScan::Lane {
public:
    Lane(const std::vector<CPackageScan*>& scans, const std::atomic<bool>* stop) : m_scans(scans), m_stop(stop) {}

    // Moves on to the next piece to decrypt: the round in step, or null when done.
    Together* Next() {
        for (;;) {
            if (m_together && !m_together->Done()) return m_together.get();
            if (m_together) {
                m_together.reset();
                EndRound();
            }
            if (m_stop && m_stop->load(std::memory_order_relaxed)) return nullptr;
            // The next entry of every package that has one.
            m_round.clear();
            bool more = false;
            for (CPackageScan* scan : m_scans) {
                if (scan->m_done) continue;
                more = true;
                Pending pending;
                if (scan->Begin(pending)) m_round.emplace_back(scan, std::move(pending));
            }
            if (!more) return nullptr;
            // Three entries of one size (a media file in each package): decrypted together.
            const bool together = m_round.size() == 3 &&
                                  std::all_of(m_round.begin(), m_round.end(), [&](const auto& r) {
                                      return r.second.entry->compressedSize ==
                                                 m_round[0].second.entry->compressedSize &&
                                             r.second.entry->Encrypted();
                                  });
            if (together)
                m_together = std::make_unique<Together>(m_round, m_worker);
            else
                EndRound();
        }
    }

private:
    void EndRound() {
        for (auto& [scan, pending] : m_round) {
            scan->FeedRest(pending);
            scan->End(pending);
        }
        m_round.clear();
    }

    const std::vector<CPackageScan*>& m_scans;
    const std::atomic<bool>* m_stop;
    CPieceWorker m_worker;
    Round m_round;
    std::unique_ptr<Together> m_together;
};

// One lane, or two side by side: a piece of each is read, then both are decrypted in
// one pass (six streams interleaved keep the processor busier than three).
void CPackageScan::ReadLanes(Lane& first, Lane* second) {
    Together* a = first.Next();
    Together* b = second ? second->Next() : nullptr;
    while (a || b) {
        const std::size_t la = a ? a->Prepare() : 0;
        const std::size_t lb = b ? b->Prepare() : 0;
        const std::size_t both = std::min(la, lb);
        if (both > 0) {
            CEntryDecoder* decoders[6];
            unsigned char* data[6];
            for (std::size_t i = 0; i < 3; ++i) {
                decoders[i] = a->Decoders()[i];
                decoders[3 + i] = b->Decoders()[i];
                data[i] = a->Rest()[i];
                data[3 + i] = b->Rest()[i];
            }
            CEntryDecoder::DecryptEach(decoders, data, 6, both);
        }
        if (la > both) {
            unsigned char* rest[3] = {a->Rest()[0] + both, a->Rest()[1] + both, a->Rest()[2] + both};
            CEntryDecoder::DecryptEach(a->Decoders(), rest, 3, la - both);
        }
        if (lb > both) {
            unsigned char* rest[3] = {b->Rest()[0] + both, b->Rest()[1] + both, b->Rest()[2] + both};
            CEntryDecoder::DecryptEach(b->Decoders(), rest, 3, lb - both);
        }
        if (la > 0) a->Decrypted();
        if (lb > 0) b->Decrypted();
        if (a) a = first.Next();
        if (b) b = second->Next();
    }
}

void CPackageScan::ReadRounds(const std::vector<CPackageScan*>& scans, const std::atomic<bool>* stop) {
    Lane lane(scans, stop);
    ReadLanes(lane, nullptr);
}

std::size_t CPackageScan::EntryNear(std::uint64_t at, std::size_t from, std::size_t to) const {
    const auto& list = *m_list;
    to = std::min(to, list.size());
    if (from >= to) return 0;
    std::size_t best = from;
    auto distance = [at](std::uint64_t offset) { return offset > at ? offset - at : at - offset; };
    for (std::size_t i = from + 1; i < to; ++i)
        if (distance(list[i].localOffset) < distance(list[best].localOffset)) best = i;
    return best;
}

CPackageScan::Cuts CPackageScan::CutPoints() const {
    if (m_done || m_next != 0 || m_end < 2) return {};
    const auto& list = *m_list;
    const std::uint64_t size = m_result.facts.size;
    Cuts cuts;
    cuts.middle = EntryNear(size / 2, 1, m_end);
    if (const std::size_t first = EntryNear(list[cuts.middle].localOffset / 2, 1, cuts.middle))
        cuts.at.push_back(first);
    cuts.at.push_back(cuts.middle);
    const std::uint64_t middleOffset = std::min(list[cuts.middle].localOffset, size);
    if (const std::size_t last = EntryNear(middleOffset + (size - middleOffset) / 2, cuts.middle + 1, m_end))
        cuts.at.push_back(last);
    return cuts;
}

std::unique_ptr<CPackageScan> CPackageScan::SplitAt(std::size_t at, CFaultLog& log) {
    if (m_done || m_next != 0 || at == 0 || at >= m_end) return nullptr;
    auto tail = std::make_unique<CPackageScan>(m_file, m_entry, m_dataOffset, m_model, log);
    tail->m_list = &m_directory.entries;
    tail->m_next = at;
    tail->m_end = m_end;
    tail->m_quietSkip = true;
    m_end = at;
    return tail;
}

bool CPackageScan::JoinTail(CPackageScan& tail) {
    // Stopped before the tail: a single pass would have ended there too.
    if (m_stopped) return true;
    const std::size_t at = m_end;
    m_end = tail.m_end;
    m_done = false;
    // The tail's reader passed over everything before its first entry; a single pass
    // would have gone on from where this one ended, which is the same unless this one
    // ended past that entry's start (an offset fault: read the rest again).
    if (m_next != at || m_reader->Position() > (*m_list)[at].localOffset) return false;
    m_entries.insert(m_entries.end(), std::make_move_iterator(tail.m_entries.begin()),
                     std::make_move_iterator(tail.m_entries.end()));
    tail.m_entries.clear();
    m_log.MoveInAt(m_log.Position(), tail.m_log);
    // Read on (when the next part must be read again) from where the tail ended.
    std::swap(m_reader, tail.m_reader);
    m_next = tail.m_next;
    m_done = tail.m_done;
    m_stopped = tail.m_stopped;
    return true;
}

// Each package's entries cut by bytes into up to four parts: this thread reads the
// first two parts of all three packages, another thread the last two, each its two
// parts side by side (the three packages of a part in step, so six streams are
// decrypted at once). A package whose part ended where its next part began takes in
// what the next part found (faults after its own), which is what one pass through the
// package gives; any other is read on from where it ended.
void ReadEntriesInStep(const std::vector<CPackageScan*>& scans, unsigned threads) {
    if (threads <= 1 || scans.empty()) return CPackageScan::ReadRounds(scans, nullptr);
    // groups[g]: part g of each package; parts 0 and 1 come before the middle entry.
    std::vector<CPackageScan*> groups[4];
    // Per package: its later parts in order, and where their faults go.
    std::vector<std::vector<std::unique_ptr<CPackageScan>>> tails(scans.size());
    std::vector<std::unique_ptr<CFaultLog>> tailLogs;
    // The same cuts in every package that can take them, so the parts stay in step.
    const CPackageScan::Cuts common = scans[0]->CutPoints();
    for (std::size_t s = 0; s < scans.size(); ++s) {
        CPackageScan* scan = scans[s];
        const CPackageScan::Cuts cuts =
            !common.at.empty() && common.at.back() < scan->m_end ? common : scan->CutPoints();
        auto& parts = tails[s];
        for (auto at = cuts.at.rbegin(); at != cuts.at.rend(); ++at) {
            tailLogs.push_back(std::make_unique<CFaultLog>(scan->m_log.Model()));
            if (auto tail = scan->SplitAt(*at, *tailLogs.back())) parts.insert(parts.begin(), std::move(tail));
        }
        groups[0].push_back(scan);
        for (auto& part : parts) {
            const std::size_t first = part->m_next;
            groups[first < cuts.middle ? 1 : first == cuts.middle ? 2 : 3].push_back(part.get());
        }
    }

    // The second half on a thread of its own.
    std::atomic<bool> stop{false};
    std::exception_ptr laterFailure;
    auto readLater = [&] {
        try {
            CPackageScan::Lane third(groups[2], &stop), fourth(groups[3], &stop);
            CPackageScan::ReadLanes(third, &fourth);
        } catch (...) {
            laterFailure = std::current_exception();
        }
    };
    std::thread reader;
    if (!groups[2].empty() || !groups[3].empty()) {
        try {
            reader = std::thread(readLater);
        } catch (const std::system_error&) {
            // Read after the first half, on this thread.
        }
    }
    {
        const CStopOnLeave stopOnLeave(reader, stop);
        CPackageScan::Lane first(groups[0], nullptr), second(groups[1], nullptr);
        CPackageScan::ReadLanes(first, &second);
        if (reader.joinable()) reader.join();
        else if (!groups[2].empty() || !groups[3].empty()) readLater();
    }
    if (laterFailure) std::rethrow_exception(laterFailure);
    std::vector<CPackageScan*> again;
    for (std::size_t s = 0; s < scans.size(); ++s) {
        for (auto& part : tails[s]) {
            if (!scans[s]->JoinTail(*part)) {
                scans[s]->m_end = tails[s].back()->m_end;
                again.push_back(scans[s]);
                break;
            }
        }
    }
    if (!again.empty()) CPackageScan::ReadRounds(again, nullptr);
}
