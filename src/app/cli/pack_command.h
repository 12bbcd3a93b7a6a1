#pragma once

// `reelcrate pack`: args are the words after "pack". Returns the exit status.
int RunPackCommand(int argc, char** argv);
// Usage text of the command line, for --help and usage errors.
const char* UsageText();
