#pragma once

#include <string>

#include "result.h"

// A core failure as the operator reads it: the text, the path when the text does not
// name it, then the system's reason.
std::string FailureText(const Failure& failure);
