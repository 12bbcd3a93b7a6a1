// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the hostile bundles that once crashed the check or took gigabytes and minutes
// (documents with markup hidden behind a processing instruction, a million elements,
// 160,000 attributes in one element, entity expansion), and sound bundles of 14,285 and
// 20,000 pictures, into DIR; hostile_bench.sh checks each and reports time and RSS.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/bundle_kit.h"

namespace {

std::string Repeat(const std::string& part, std::size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

kit::Bundle Small() {
    kit::Bundle b;
    b.videos = {{"TavroVideo0.mp4", std::string(3000, 'v')}};
    b.pictures = {{"TavroPicture0.png", std::string(700, 'p')}};
    return b;
}

void Write(const std::string& dir, const std::string& name, kit::Bundle bundle) {
    std::ofstream(dir + "/" + name + ".zip", std::ios::binary) << bundle.Build();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hostile_bundles DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string decl = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    std::string attributes;
    for (int i = 0; i < 160000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    const std::vector<std::pair<std::string, std::string>> manifests = {
        {"nested-manifest", decl + "<?x >" + Repeat("<a>", 50000)},
        {"million-elements", decl + "<?x >" + Repeat("<a/>", 1000000)},
        {"entities", decl + "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;\">]><a>&y;</a>"},
    };
    for (const auto& [name, text] : manifests) {
        kit::Bundle b = Small();
        b.editManifest = [&text](const std::string&, std::string& manifest) { manifest = text; };
        Write(dir, name, b);
    }
    const std::vector<std::pair<std::string, std::string>> policies = {
        {"nested-policy", decl + "<?x >" + Repeat("<a>", 50000)},
        {"attributes-160k", decl + "<?x ><a" + attributes + "/>"},
    };
    for (const auto& [name, text] : policies) {
        kit::Bundle b = Small();
        b.editEntries = [&text](const std::string&, std::vector<kit::Entry>& entries) { entries[0].data = text; };
        Write(dir, name, b);
    }
    for (std::size_t count : {14285u, 20000u}) {
        kit::Bundle b;
        for (std::size_t i = 0; i < count; ++i)
            b.pictures.push_back({"TavroPicture" + std::to_string(i) + ".png", std::to_string(i)});
        Write(dir, "sound-" + std::to_string(count), b);
    }
    return 0;
}
