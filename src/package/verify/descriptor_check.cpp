// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/descriptor_check.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "aes.h"
#include "base64.h"
#include "verify/entry_facts.h"

namespace {

// Checks a package descriptor's text against what the verifier expects, logging each fault and
// going on, with nothing returned. The header line comes first, then SplitLines cuts key=value
// lines and a map keeps the first value of each known key. The keys as found, joined by spaces,
// must equal kKeys joined the same way. Present values are compared with the model, fixed
// constants, the package facts and a date pattern. The sealed PassWord is raw bytes: its length is
// checked against Len and its Base64 form against Base64PassWord, and UnsealPassword decrypts it
// with the packaging key and cuts off the '*' fill.
constexpr const char* kHeader = "[Package]\n";
// The twelve keys in the one accepted order; membership here decides which keys are known.
constexpr const char* kKeys[] = {"PassWord", "Len",    "Base64PassWord", "DeviceType", "Version", "Vendor",
                                 "Remark",   "PackageName", "MD5",       "PackageType", "Date",   "Size"};

// One line's key and value as found; for PassWord the value may hold raw bytes, line ends
// included.
struct KeyValue {
    std::string key;
    std::string value;
};

// The decimal text of the "Len" line starting at at (after "Len="), up to its line end.
bool LenLineSays(const std::string& text, std::size_t at, std::size_t length) {
    const auto end = text.find('\n', at);
    // Accepts only 1 to 6 digits ended by '\n', so the value stays below a million and cannot
    // overflow; a final Len line with no '\n' never matches.
    if (end == std::string::npos || end == at || end - at > 6) return false;
    std::size_t value = 0;
    for (std::size_t i = at; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + static_cast<std::size_t>(text[i] - '0');
    }
    return value == length;
}

// Splits the body into key=value lines. The sealed password is raw bytes that may
// hold a line end: its value runs to the "Len" line that gives its length.
std::vector<KeyValue> SplitLines(const std::string& text, std::size_t at, const std::string& where, CFaultLog& log) {
    std::vector<KeyValue> lines;
    int number = 1;
    while (at < text.size()) {
        ++number;
        auto end = text.find('\n', at);
        if (end == std::string::npos) {
            log.Fault(where, "line " + std::to_string(number), "a line that ends with \\n", "the file ends first");
            // The last line is still parsed up to the end of the text; at then passes size and the
            // loop stops.
            end = text.size();
        }
        const auto eq = text.find('=', at);
        // A '=' found only on a later line means this line has none; the line is logged and
        // skipped without a KeyValue.
        if (eq == std::string::npos || eq > end) {
            log.Fault(where, "line " + std::to_string(number), "key=value", Quoted(text.substr(at, end - at)));
            at = end + 1;
            continue;
        }
        KeyValue kv{text.substr(at, eq - at), {}};
        std::size_t valueEnd = end;
        if (kv.key == "PassWord") {
            // Tries each later "\nLen=" until one whose number equals the byte count from after
            // '=' up to that newline: with 16 sealed bytes, one of them '\n', that inner newline
            // gives a smaller count and is passed over, and the newline before "Len=16" ends the
            // value. With no match the value ends at its own line end.
            for (auto len = text.find("\nLen=", eq + 1); len != std::string::npos; len = text.find("\nLen=", len + 1)) {
                if (LenLineSays(text, len + 5, len - (eq + 1))) {
                    valueEnd = len;
                    break;
                }
            }
        }
        kv.value = text.substr(eq + 1, valueEnd - (eq + 1));
        lines.push_back(std::move(kv));
        // Resumes just past the newline that closed the value, so the Len line is read next as its
        // own key.
        at = valueEnd + 1;
    }
    return lines;
}

// Upper-case hex of each byte plus the count, for fault text: bytes 0x0A, 0xFF give "0AFF (2
// bytes)".
std::string SealedText(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex + " (" + std::to_string(bytes.size()) + " bytes)";
}

bool Printable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

bool UnsealPassword(const std::string& sealed, std::string& password) {
    password.clear();
    // Empty input or a length that is not whole 16-byte blocks is refused before key setup, with
    // password already cleared.
    if (sealed.empty() || sealed.size() % 16 != 0) return false;
    AES_CONTEXT context;
    if (AesSetKey(&context, reinterpret_cast<const unsigned char*>(kPackagingKey), 128) != 0) return false;
    std::string plain(sealed.size(), '\0');
    for (std::size_t at = 0; at < sealed.size(); at += 16)
        AesDecryptBlock(&context, reinterpret_cast<const unsigned char*>(sealed.data() + at),
                        reinterpret_cast<unsigned char*>(plain.data() + at));
    // The fill starts at the first '*' (the seal's rule: the search ends at a zero byte).
    std::size_t length = plain.size();
    // With no '*' before a zero byte or the end, length stays the whole decrypted size and the
    // password keeps every byte.
    for (std::size_t i = 0; i < plain.size() && plain[i] != '\0'; ++i) {
        if (plain[i] == '*') {
            length = i;
            break;
        }
    }
    password = plain.substr(0, length);
    return true;
}

void CheckDescriptor(const std::string& text, const DeviceModel& model, const PackageFacts& package,
                     const std::string& where, CFaultLog& log) {
    const std::size_t headerLength = std::strlen(kHeader);
    std::size_t at = 0;
    // The text must start with exactly "[Package]\n"; otherwise the first line is logged and
    // skipped, or the whole text when it has no line end.
    if (text.compare(0, headerLength, kHeader) == 0) {
        at = headerLength;
    } else {
        const auto end = text.find('\n');
        log.Fault(where, "line 1", Quoted("[Package]"), Quoted(text.substr(0, end)));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    const std::vector<KeyValue> lines = SplitLines(text, at, where, log);

    // Every key once, in order.
    std::map<std::string, std::string> values;
    std::string order;
    for (const auto& kv : lines) {
        // Unknown and repeated keys go into order too, so they also show up as a key-order fault.
        order += (order.empty() ? "" : " ") + kv.key;
        const bool known = std::find_if(std::begin(kKeys), std::end(kKeys),
                                        [&](const char* k) { return kv.key == k; }) != std::end(kKeys);
        // emplace keeps the first value of a repeated key; later ones are only logged.
        if (!known)
            log.Fault(where, "key " + Quoted(kv.key), "none (not a descriptor key)", Quoted(kv.value));
        else if (!values.emplace(kv.key, kv.value).second)
            log.Fault(where, "key " + kv.key, "once", "again");
    }
    std::string expectedOrder;
    for (const char* k : kKeys) {
        expectedOrder += (expectedOrder.empty() ? "" : " ") + std::string(k);
        // Missing keys are logged here and expect skips them, so each absence is reported once.
        if (!values.count(k)) log.Fault(where, k, "present", "missing");
    }
    if (order != expectedOrder) log.Fault(where, "key order", expectedOrder, order.empty() ? "no keys" : order);

    auto expect = [&](const char* key, const std::string& value) {
        auto it = values.find(key);
        if (it != values.end() && it->second != value) log.Fault(where, key, Quoted(value), Quoted(it->second));
    };
    const std::string password = kPackagePassword;
    // The password length rounded up to whole 16-byte blocks: 10 bytes give 16, 16 give 16, 17
    // give 32.
    const std::size_t sealedLength = (password.size() + 15) / 16 * 16;
    expect("Len", std::to_string(sealedLength));
    expect("DeviceType", model.name);
    expect("Version", kPackageVersion);
    expect("Vendor", "TAVRO");
    expect("Remark", "");
    expect("PackageName", PackageNameFor(model.name));
    expect("PackageType", "other");
    // Compared only when the whole package was read; otherwise there is nothing to compare with.
    if (package.read) {
        expect("MD5", package.md5);
        expect("Size", std::to_string(package.size));
    }
    if (auto it = values.find("Date"); it != values.end() && !IsRecordDate(it->second))
        log.Fault(where, "Date", "a date \"YYYY-MM-DD HH:MM:SS\"", Quoted(it->second));

    auto sealed = values.find("PassWord");
    if (sealed == values.end()) return;
    // Len is also checked against the sealed bytes actually present, apart from the block length
    // expected above.
    if (auto len = values.find("Len"); len != values.end() && len->second != std::to_string(sealed->second.size()))
        log.Fault(where, "PassWord length", "Len=" + len->second + " bytes", std::to_string(sealed->second.size()) + " bytes");
    if (auto b64 = values.find("Base64PassWord"); b64 != values.end()) {
        std::string encoded;
        Base64Encode(reinterpret_cast<const unsigned char*>(sealed->second.data()),
                     static_cast<std::uint32_t>(sealed->second.size()), encoded);
        if (b64->second != encoded)
            log.Fault(where, "Base64PassWord", Quoted(encoded) + " (the PassWord bytes in Base64)", Quoted(b64->second));
    }
    std::string opened;
    // A seal that cannot be opened is shown as hex; one that opens to other text is shown as text
    // when every byte is printable, else as hex.
    if (!UnsealPassword(sealed->second, opened))
        log.Fault(where, "PassWord", "whole 16-byte blocks sealed under the packaging key", SealedText(sealed->second));
    else if (opened != password)
        log.Fault(where, "PassWord", "the package password sealed under the packaging key",
                  "a seal that opens to " + (Printable(opened) ? Quoted(opened) : "bytes " + SealedText(opened)));
}
