// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>

#include "job/job_types.h"
#include "lists/media_lists.h"
#include "result.h"

// The working folder's path holds at most 511 bytes with its closing '/'.
inline constexpr std::size_t kMaxWorkDirPath = 512;

// dir plus '/' as a working folder, or why it cannot be one (the operator's text).
Result<std::string> WorkDirFor(const std::string& dir);
// The current directory as a working folder; empty when it cannot be read or does not
// fit, so that a build refuses until a front end gives a usable one.
std::string CurrentWorkDir();

// What a build started now works on: the lists' rows, the working folder and the
// device models. epoch: SOURCE_DATE_EPOCH as the front end read it.
JobSnapshot MakePackSnapshot(const CMediaLists& lists, const std::string& workDir,
                             std::optional<std::time_t> epoch, bool verify);
