// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <dirent.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/bundle_kit.h"

// A whole bundle of about `mediaBytes` of incompressible media (so that the copy
// spans several write windows), as the checker accepts it.
inline std::string CopyTestBundle(std::size_t mediaBytes, unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::string picture(mediaBytes, '\0');
    for (auto& c : picture) c = static_cast<char>(rng());
    // Stored, not deflated: random bytes gain nothing from it, and the tests stay quick.
    kit::Bundle bundle;
    bundle.videos = {{"TavroVideo0.mp4", std::string(300, 'v')}};
    bundle.pictures = {{"TavroPicture0.png", picture}};
    bundle.storeBundle = true;
    return bundle.Build();
}

// The names in a folder, without "." and "..".
inline std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}
