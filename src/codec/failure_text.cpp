/*
 * Builds an operator's message from a Failure: its message, its path if not already named, then
 * strerror of its error number.
 */
#include "failure_text.h"

#include <cstring>

std::string FailureText(const Failure& failure) {
    std::string text = failure.message;
    if (!failure.path.empty() && text.find(failure.path) == std::string::npos) text += "：" + failure.path;
    if (failure.errorNumber != 0) text += ": " + std::string(std::strerror(failure.errorNumber));
    return text;
}
