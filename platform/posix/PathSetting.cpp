/*
 * Refuses both changes to PATH on this host: each call throws an Exception without looking at its
 * arguments, so no bool is ever returned.
 */
#include "platform/PathSetting.h"

#include "platform/Exception.h"

namespace cadrelo {

namespace {

[[noreturn]] void RaiseWindowsOnly() {
    throw Exception("PATH is kept in the registry on Windows alone; here it is the shell's to set");
}

} // namespace

bool AddToPath(const std::string&, TPathScope) {
    RaiseWindowsOnly();
}

bool RemoveFromPath(const std::string&, TPathScope) {
    RaiseWindowsOnly();
}

} // namespace cadrelo
