#include "CliCommon.h"

// Placeholder until the cipher lands; replaced by the command itself.
void AddEncryptCommand(CLI::App&, TCliIO&, int&) {}
