// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A bundle writer for the checker's tests, separate from the product's writer: it
// builds "TavroUpdate.zip" in memory from a few media byte strings, with hooks to
// plant one fault at a time (edit a document, a package's bytes, a descriptor, the
// bundle's entries) while everything else stays consistent.

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "aes.h"
#include "base64.h"
#include "md5.h"
#include "models/device_model.h"
#include "policy/policy_kind.h"
#include "zip_crypto.h"

namespace kit {

// deflate false stores the bytes as they are (method 0) instead of compressing them.
struct Entry {
    std::string name;
    std::string data;
    bool deflate = true;
};

// Where an entry's stored bytes lie in an archive the kit wrote.
struct Placement {
    // Offset, within the archive, of the first stored byte, which comes right after the local
    // header, the name and any extra field.
    std::size_t dataOffset = 0;
    // Stored length, which for an encrypted entry includes the 12-byte encryption header.
    std::size_t storedSize = 0;
};

// Zip fields are little-endian, so the low byte is written first.
inline void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
inline void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
// Writes the low 32 bits, then the high 32 bits.
inline void Put64(std::string& out, std::uint64_t v) {
    Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}

inline std::string RawDeflate(const std::string& data) {
    z_stream s{};
    // Negative window bits produce a raw deflate stream without a zlib header or trailer, as zip
    // method 8 expects.
    deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The buffer is sized from deflateBound, so a single Z_FINISH call fits all the output.
    std::string out(deflateBound(&s, data.size()) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    // Cuts the buffer down to the bytes actually produced.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

inline std::uint32_t Crc(const std::string& data) {
    // CRC-32 of the uncompressed bytes, starting from 0, as the zip headers carry it.
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// A zip archive: local headers with sizes, data, central directory, end record.
// password: encrypt every entry. zip64: every size and offset through zip64 blocks
// and the zip64 end records.
inline std::string Zip(const std::vector<Entry>& entries, const char* password, bool zip64 = false,
                       std::map<std::string, Placement>* placements = nullptr) {
    // Local headers and data go into out in entry order. The central directory is built alongside
    // in directory and appended after the last entry, so its offsets point back into out.
    std::string out, directory;
    // Fixed stamps keep the archive identical on every run.
    const std::uint16_t dosTime = 0x6000, dosDate = 0x5521;
    for (const auto& e : entries) {
        const std::uint32_t crc = Crc(e.data);
        std::string stored = e.deflate ? RawDeflate(e.data) : e.data;
        if (password) {
            CZipCrypto crypto(password);
            // Fixed header bytes (from the entry's name): a planted wrong password then
            // meets the same check bytes every run instead of passing one time in 256.
            const std::string digest = MD5Buffer(e.name.data(), e.name.size());
            std::string head;
            // The MD5 result is hex text, so each pair of characters is parsed into one of the 10
            // random-looking header bytes.
            for (std::size_t i = 0; i < 10; ++i) head.push_back(static_cast<char>(std::stoi(digest.substr(2 * i, 2), nullptr, 16)));
            // The last two header bytes are the high bytes of the CRC, which a reader uses to
            // check the password.
            head.push_back(static_cast<char>(crc >> 16));
            head.push_back(static_cast<char>(crc >> 24));
            stored = head + stored;
            // The header and the data are encrypted in one pass, because the cipher's keys advance
            // byte by byte through both.
            crypto.Encrypt(reinterpret_cast<unsigned char*>(stored.data()), stored.size());
        }
        // The header's own offset is recorded for the central directory entry.
        const std::size_t offset = out.size();
        // Flag bit 0 marks the entry as encrypted. Method 8 is deflate and 0 is stored.
        const std::uint16_t flags = password ? 1 : 0, method = e.deflate ? 8 : 0;
        std::string local64;
        if (zip64) {
            // Zip64 extra field, ID 1. Its 16 bytes hold the uncompressed size, then the
            // compressed size.
            Put16(local64, 1);
            Put16(local64, 16);
            Put64(local64, e.data.size());
            Put64(local64, stored.size());
        }
        Put32(out, 0x04034b50);
        Put16(out, zip64 ? 45 : 20);
        Put16(out, flags);
        Put16(out, method);
        Put16(out, dosTime);
        Put16(out, dosDate);
        Put32(out, crc);
        // 0xffffffff in the 32-bit size fields sends readers to the zip64 extra field.
        Put32(out, zip64 ? 0xffffffffu : static_cast<std::uint32_t>(stored.size()));
        Put32(out, zip64 ? 0xffffffffu : static_cast<std::uint32_t>(e.data.size()));
        Put16(out, static_cast<unsigned>(e.name.size()));
        Put16(out, static_cast<unsigned>(local64.size()));
        out += e.name + local64;
        // At this point out.size() is where the stored bytes begin.
        if (placements) (*placements)[e.name] = {out.size(), stored.size()};
        out += stored;

        std::string central64;
        if (zip64) {
            Put16(central64, 1);
            // The central copy of the zip64 field is 24 bytes, adding the 8-byte header offset.
            Put16(central64, 24);
            Put64(central64, e.data.size());
            Put64(central64, stored.size());
            Put64(central64, offset);
        }
        Put32(directory, 0x02014b50);
        Put16(directory, 0x031e);
        Put16(directory, zip64 ? 45 : 20);
        Put16(directory, flags);
        Put16(directory, method);
        Put16(directory, dosTime);
        Put16(directory, dosDate);
        Put32(directory, crc);
        Put32(directory, zip64 ? 0xffffffffu : static_cast<std::uint32_t>(stored.size()));
        Put32(directory, zip64 ? 0xffffffffu : static_cast<std::uint32_t>(e.data.size()));
        Put16(directory, static_cast<unsigned>(e.name.size()));
        Put16(directory, static_cast<unsigned>(central64.size()));
        // Comment length, disk number, internal attributes and external attributes, all zero.
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, zip64 ? 0xffffffffu : static_cast<std::uint32_t>(offset));
        directory += e.name + central64;
    }
    // The directory starts right after the last entry's data.
    const std::size_t directoryOffset = out.size();
    out += directory;
    if (zip64) {
        const std::size_t end64 = out.size();
        Put32(out, 0x06064b50);
        // Size of the zip64 end record not counting its first 12 bytes: 44.
        Put64(out, 44);
        Put16(out, 45);
        Put16(out, 45);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, entries.size());
        Put64(out, entries.size());
        Put64(out, directory.size());
        Put64(out, directoryOffset);
        // Zip64 locator: disk 0, the offset of the zip64 end record, and 1 disk in total.
        Put32(out, 0x07064b50);
        Put32(out, 0);
        Put64(out, end64);
        Put32(out, 1);
    }
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    // 0xffff and 0xffffffff tell readers to take the counts, size and offset from the zip64
    // records.
    Put16(out, zip64 ? 0xffff : static_cast<unsigned>(entries.size()));
    Put16(out, zip64 ? 0xffff : static_cast<unsigned>(entries.size()));
    Put32(out, zip64 ? 0xffffffffu : static_cast<std::uint32_t>(directory.size()));
    Put32(out, zip64 ? 0xffffffffu : static_cast<std::uint32_t>(directoryOffset));
    Put16(out, 0);
    return out;
}

inline std::string Md5Upper(const std::string& data) { return MD5ToUpper(MD5Buffer(data.data(), data.size())); }

// Builds a policy document for one list. Ids count up from kind.firstId in media order, and a
// voice attribute is added only when kind.voice is nonzero.
inline std::string PolicyDocument(const PolicyKind& kind, const std::vector<std::pair<std::string, std::string>>& media) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<root resolution=\"1080*1920\" "
                      "ver=\"8888888888\" templet=\"p1f5d83ojs1edj1agd1nvh1nhi1gg53.zip\">\n    <files>\n        <" +
                      std::string(kind.group) + ">\n";
    int id = kind.firstId;
    for (const auto& [name, data] : media) {
        // The MD5 is over the media bytes as given, not over what is stored in the archive.
        doc += "            <file id=\"" + std::to_string(id++) + "\" file=\"" + name + "\" md5=\"" + Md5Upper(data) +
               "\"" + (kind.voice ? " voice=\"" + std::to_string(kind.voice) + "\"" : std::string()) +
               " b_day=\"19700101\" e_day=\"20990101\" elipse=\"30\" loop=\"1\" />\n";
    }
    doc += "        </" + std::string(kind.group) + ">\n    </files>\n    <" + kind.play + " id=\"" +
           std::to_string(kind.playId) + "\" />\n</root>\n";
    return doc;
}

inline std::string Manifest(const std::vector<Entry>& entries) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    // One File line per entry, with the MD5 and size of its uncompressed bytes. Build calls this
    // before it appends the manifest, so the manifest never lists itself.
    for (const auto& e : entries)
        doc += "<File Name=\"" + e.name + "\" Src=\"\" Dest=\"/mnt/flash/mediafiles/\" MD5=\"" + Md5Upper(e.data) +
               "\" Ver=\"1.0.0\" Date=\"2024-05-06 07:08:09\" Size=\"" + std::to_string(e.data.size()) + "\" />\n";
    return doc;
}

// The password sealed like a descriptor carries it: AES-128 ECB, '*'-filled.
inline std::string Seal(const std::string& password, const std::string& key) {
    AES_CONTEXT context;
    AesSetKey(&context, reinterpret_cast<const unsigned char*>(key.data()), 128);
    std::string plain = password;
    // Pads to a multiple of 16 with '*': 10 characters get 6 stars and make one block, 16 get
    // none, and an empty password seals to nothing.
    plain.append((16 - plain.size() % 16) % 16, '*');
    std::string sealed(plain.size(), '\0');
    // ECB mode: each 16-byte block is encrypted on its own with the same key.
    for (std::size_t at = 0; at < plain.size(); at += 16)
        AesEncryptBlock(&context, reinterpret_cast<const unsigned char*>(plain.data() + at),
                        reinterpret_cast<unsigned char*>(sealed.data() + at));
    return sealed;
}

inline std::string Descriptor(const std::string& model, const std::string& package, const std::string& sealKey) {
    // Always seals kPackagePassword, even when Bundle::passwords zipped this model's package with
    // a different one, so a per-model password makes the two disagree.
    const std::string sealed = Seal(kPackagePassword, sealKey);
    std::string b64;
    Base64Encode(reinterpret_cast<const unsigned char*>(sealed.data()), static_cast<std::uint32_t>(sealed.size()), b64);
    // The sealed bytes are written raw after PassWord=, next to their length and their base64
    // form. MD5 and Size cover the package's archive bytes, so edits made by editPackageBytes show
    // up here.
    return "[Package]\nPassWord=" + sealed + "\nLen=" + std::to_string(sealed.size()) + "\nBase64PassWord=" + b64 +
           "\nDeviceType=" + model + "\nVersion=1.0.0\nVendor=TAVRO\nRemark=\nPackageName=" + PackageNameFor(model) +
           "\nMD5=" + Md5Upper(package) + "\nPackageType=other\nDate=2024-05-06 07:08:09\nSize=" +
           std::to_string(package.size()) + "\n";
}

struct Bundle {
    using Media = std::vector<std::pair<std::string, std::string>>;  // generated name, bytes
    Media videos, pictures;
    bool zip64 = false;
    bool storeBundle = false;  // the bundle's entries stored rather than deflated
    std::string sealKey = kPackagingKey;
    // Maps a model name to the password its package is zipped with. Models without an entry use
    // kPackagePassword.
    std::map<std::string, std::string> passwords;  // per model; default the package password

    // Hooks, each called per model (in table order) where it applies.
    std::function<void(const std::string& model, std::vector<Entry>& entries)> editEntries;   // before the manifest
    std::function<void(const std::string& model, std::string& manifest)> editManifest;
    std::function<void(const std::string& model, std::vector<Entry>& entries)> editPackage;   // before zipping
    std::function<void(const std::string& model, std::string& bytes, const std::map<std::string, Placement>&)>
        editPackageBytes;  // before the descriptor is made
    std::function<void(const std::string& model, std::string& descriptor)> editDescriptor;
    std::function<void(std::vector<Entry>& entries)> editBundle;

    // placements: where each bundle entry's stored bytes lie.
    std::string Build(std::map<std::string, Placement>* placements = nullptr) const {
        std::vector<Entry> bundle;
        for (const auto& model : kDeviceModels) {
            const std::string name = model.name;
            std::vector<Entry> entries;
            // A policy document goes in only for a list that has rows, and each one lists every
            // item of that list.
            if (!videos.empty())
                entries.push_back({model.videoPolicyFile, PolicyDocument(*PolicyKindNamed(model.videoPolicyFile), videos)});
            if (!pictures.empty())
                entries.push_back(
                    {model.picturePolicyFile, PolicyDocument(*PolicyKindNamed(model.picturePolicyFile), pictures)});
            // Media as they come: stored when deflate would not help.
            for (const auto* list : {&videos, &pictures})
                for (const auto& [n, data] : *list) entries.push_back({n, data, n.find(".png") == std::string::npos});
            if (editEntries) editEntries(name, entries);
            std::string manifest = Manifest(entries);
            if (editManifest) editManifest(name, manifest);
            // The manifest is computed after editEntries and editManifest, so it reflects those
            // edits but not any made later by editPackage.
            entries.push_back({kManifestName, manifest});
            if (editPackage) editPackage(name, entries);
            auto found = passwords.find(name);
            const std::string password = found != passwords.end() ? found->second : kPackagePassword;
            // This local map shadows the parameter: the package's placements go to
            // editPackageBytes, while the parameter receives the outer bundle's.
            std::map<std::string, Placement> placements;
            std::string package = Zip(entries, password.c_str(), zip64, &placements);
            if (editPackageBytes) editPackageBytes(name, package, placements);
            std::string descriptor = Descriptor(name, package, sealKey);
            if (editDescriptor) editDescriptor(name, descriptor);
            // Each model contributes two bundle entries, its package and then its descriptor.
            bundle.push_back({PackageNameFor(name), package, !storeBundle});
            bundle.push_back({DescriptorNameFor(name), descriptor, !storeBundle});
        }
        if (editBundle) editBundle(bundle);
        // The outer bundle is zip64 exactly when the packages are.
        return Zip(bundle, nullptr, zip64, placements);
    }
};

// Replaces the first occurrence of what in text (the test fails elsewhere if absent).
inline bool ReplaceFirst(std::string& text, const std::string& what, const std::string& with) {
    const auto at = text.find(what);
    // Leaves text unchanged when what is absent.
    if (at == std::string::npos) return false;
    text.replace(at, what.size(), with);
    return true;
}

}  // namespace kit
