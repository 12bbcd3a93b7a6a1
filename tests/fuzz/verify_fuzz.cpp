// SPDX-License-Identifier: GPL-3.0-or-later
// The bundle check on bytes from anywhere: the first byte picks the layer the rest
// goes to (the whole bundle; one update package inside a bundle; a play-policy
// document; a package manifest; a descriptor). Any input ends in a report, never in a
// crash, a leak, a hang or a stray read or write.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/device_model.h"
#include "policy/policy_kind.h"
#include "support/bundle_kit.h"
#include "verify/descriptor_check.h"
#include "verify/document_check.h"
#include "verify/verify_bundle.h"

namespace {

// The bundle is read from memory, through a descriptor of an in-memory file.
VerifyReport VerifyBytes(const std::string& bytes) {
    const int fd = ::memfd_create("bundle", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    VerifyOptions options;
    options.threads = 1;
    const VerifyReport report = VerifyBundle("/proc/self/fd/" + std::to_string(fd), options);
    ::close(fd);
    if (report.status == VerifyStatus::Unreadable) std::abort();  // bytes are faults, not read errors
    return report;
}

// A bundle whose three packages are the given bytes (stored, so they reach the
// package check as they are).
std::string BundleAround(const std::string& package) {
    std::vector<kit::Entry> entries;
    for (const auto& model : kDeviceModels) {
        entries.push_back({PackageNameFor(model.name), package, false});
        entries.push_back({DescriptorNameFor(model.name), "[Package]\nModel=" + std::string(model.name) + "\n", false});
    }
    return kit::Zip(entries, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const DeviceModel& model = kDeviceModels[data[0] / 8 % kDeviceModels.size()];
    switch (data[0] % 5) {
        case 0:
            VerifyBytes(text);
            break;
        case 1:
            VerifyBytes(BundleAround(text));
            break;
        case 2: {
            CFaultLog log(model.name);
            std::vector<PolicyRecord> records;
            const char* name = data[0] & 0x80 ? model.picturePolicyFile : model.videoPolicyFile;
            ReadPolicyDocument(*PolicyKindNamed(name), text, 64, name, log, records);
            break;
        }
        case 3: {
            CFaultLog log(model.name);
            CManifestReader reader;
            if (!reader.Read(text, 64, kManifestName, log)) break;
            EntryFacts facts;
            facts.name = "TavroVideo0.mp4";
            facts.decoded = true;
            facts.md5 = "D41D8CD98F00B204E9800998ECF8427E";
            for (std::size_t r = 0; r < reader.Count(); ++r)
                CheckManifestRecord(reader.Record(r), facts, kManifestName, log);
            break;
        }
        case 4: {
            CFaultLog log(model.name);
            PackageFacts facts;
            facts.read = true;
            facts.md5 = "D41D8CD98F00B204E9800998ECF8427E";
            CheckDescriptor(text, model, facts, DescriptorNameFor(model.name), log);
            break;
        }
    }
    return 0;
}
