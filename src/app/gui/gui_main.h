#pragma once

// Opens the operator's window and runs until it is closed; returns the exit code.
int RunGui(int argc, char** argv);
