// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/entry_facts.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

// Helpers shared by the checks, none keeping state. PairByName matches listed records to archive
// entries by exact name, taking duplicates in entry order, and notes the first record whose entry
// comes before the previous record's entry. BaseName and FolderPart split a path at its last '/'.
// IsRecordDate checks the fixed date-time layout and field ranges, and CrcText formats a CRC.
NamePairing PairByName(const std::vector<std::string>& listed, const std::vector<std::string>& entries) {
    NamePairing pairing;
    pairing.entryOfRecord.assign(listed.size(), -1);
    pairing.entryListed.assign(entries.size(), false);
    // Entries sorted by name, then position; per name, the next one not yet taken.
    std::vector<long> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<long>(i);
    std::stable_sort(order.begin(), order.end(), [&](long a, long b) {
        return entries[static_cast<std::size_t>(a)] < entries[static_cast<std::size_t>(b)];
    });
    std::unordered_map<std::string_view, std::size_t> next;
    // Walking from the end leaves each name at its lowest sorted position, its first entry in
    // archive order; the keys view strings in entries, which outlive the map.
    for (std::size_t at = order.size(); at-- > 0;) next[entries[static_cast<std::size_t>(order[at])]] = at;
    long previous = -1;
    for (std::size_t r = 0; r < listed.size(); ++r) {
        auto it = next.find(listed[r]);
        // Past the last entry of that name the record stays unpaired (-1), so a name listed more
        // often than it occurs pairs only as often as it occurs.
        if (it == next.end() || it->second >= order.size() ||
            entries[static_cast<std::size_t>(order[it->second])] != listed[r])
            continue;
        const long e = order[it->second++];
        pairing.entryOfRecord[r] = e;
        pairing.entryListed[static_cast<std::size_t>(e)] = true;
        // Entries b,a,b and records b,b,a pair with entries 0, 2, 1; the third goes back from 2 to
        // 1, so firstOutOfOrder is 2.
        if (e < previous && pairing.firstOutOfOrder < 0) pairing.firstOutOfOrder = static_cast<long>(r);
        previous = e;
    }
    return pairing;
}

// "a/b/c.mp3" gives "c.mp3", and FolderPart gives "a/b/" with its slash, or "" when there is no
// slash.
std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsRecordDate(const std::string& text) {
    if (text.size() != 19) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char sep = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : 0;
        // Digits are checked first, so stoi below never sees a non-digit.
        if (sep ? c != sep : (c < '0' || c > '9')) return false;
    }
    auto num = [&](std::size_t at, std::size_t len) { return std::stoi(text.substr(at, len)); };
    const int month = num(5, 2), day = num(8, 2), hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
    // Ranges are per field only: day 31 passes in any month, and second 60 is allowed.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 60;
}

std::string CrcText(std::uint32_t crc) {
    static const char* digits = "0123456789ABCDEF";
    std::string text = "0x";
    // Always eight upper-case hex digits after 0x: 31 gives 0x0000001F.
    for (int shift = 28; shift >= 0; shift -= 4) text += digits[(crc >> shift) & 15];
    return text;
}
