// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "temp_folder.h"

// A temporary folder that is also the current directory for one test; the folder
// puts the previous directory back when it goes.
class CScratchDir : public CTempFolder {
public:
    CScratchDir() { std::filesystem::current_path(Path()); }
};
