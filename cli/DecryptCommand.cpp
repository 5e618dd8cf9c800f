#include "CliCommon.h"

// Placeholder until the cipher lands; replaced by the command itself.
void AddDecryptCommand(CLI::App&, TCliIO&, int&) {}
