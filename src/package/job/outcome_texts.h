// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "job/job_types.h"

// A failure as the operator reads it: its text, then the system's reason.
std::string FailureText(const Failure& failure);

// A build's result as the operator's texts, in the order they are told: the step
// messages, the failure's text with its reason, the warnings, then the outcome's own
// line ("生成媒体包成功!", "生成媒体包失败!", "已取消生成媒体包"). A refusal is its
// reason alone. The window and the command line both show exactly these.
std::vector<std::string> PackOutcomeTexts(const JobResult& result);
