// SPDX-License-Identifier: GPL-3.0-or-later
#include "texts/texts.h"

#include <cstring>

std::string WithReason(const std::string& text, int errorNumber) {
    if (errorNumber == 0) return text;
    return text + ": " + std::strerror(errorNumber);
}
