#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

namespace cadrelo {

// The programs hold keys and every phone's password: none of it may outlive its use in memory or
// reach a core file.

// Turns off core dumps of this process (and its attachment by debuggers of the same user). Called
// first thing at start-up.
void DisableCoreDumps();

// Overwrites `size` bytes at `data` with zeros, in a way the compiler cannot leave out because the
// memory is not read again.
void WipeMemory(void* data, std::size_t size);

// Overwrites the whole buffer of `text` with zeros and leaves it empty.
void WipeText(std::string& text);

// Wipes an object of plain bytes (a key, a key schedule) or a text when the scope ends, also when
// an exception passes.
class TWipeGuard {
public:
    template <class T>
    requires std::is_trivially_copyable_v<T>
    explicit TWipeGuard(T& object) : FData(&object), FSize(sizeof object) {}
    explicit TWipeGuard(std::string& text) : FText(&text) {}
    ~TWipeGuard();
    TWipeGuard(const TWipeGuard&) = delete;
    TWipeGuard& operator=(const TWipeGuard&) = delete;

private:
    void* FData = nullptr;
    std::size_t FSize = 0;
    std::string* FText = nullptr;
};

// True when users other than the owner (its group or everyone) may read or write the file, so that
// a key in it is not private. False when it cannot be examined, and where files carry no such
// permissions.
bool FileOpenToOthers(const std::string& path);

} // namespace cadrelo
