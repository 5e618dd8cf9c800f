/*
 * Edits the PATH that Windows keeps in the registry, for the user or for the machine. Adding and
 * removing share one path: the folder is checked and made an entry, the key is opened, the stored
 * text is read, the list is edited in memory, and the result is written back and announced only if
 * it differs. Failures are raised as exceptions, so the returned bool says only whether the
 * registry was changed.
 */
#include "platform/PathSetting.h"

#include "platform/Exception.h"
#include "platform/PathList.h"
#include "platform/win32/WideNames.h"
#include "platform/win32/Win32Error.h"

#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace cadrelo {

namespace {

constexpr const wchar_t* ValueName = L"Path";
// The most an environment variable holds, its terminator counted: a longer PATH would not be the
// programs' PATH at all.
constexpr std::size_t VariableLimit = 32767;

struct TPathPlace {
    HKEY Root;
    const wchar_t* Key;
    const char* Shown; // "the user's PATH"
};

TPathPlace PlaceOf(TPathScope scope) {
    if (scope == TPathScope::Machine)
        return {HKEY_LOCAL_MACHINE,
                L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                "the machine's PATH"};
    return {HKEY_CURRENT_USER, L"Environment", "the user's PATH"};
}

// The registry functions return their error code, so it is passed in here and not taken from
// GetLastError().
[[noreturn]] void RaiseRegistryError(const std::string& what, LONG error) {
    throw Exception(what, SystemCode(ErrnoOf(static_cast<DWORD>(error))));
}

// Owns the open key until the end of the scope. Copying is deleted because two owners would close
// one handle twice; when the constructor raises, the destructor does not run, so only an opened
// key is closed.
class TRegistryKey {
public:
    explicit TRegistryKey(const TPathPlace& place) {
        // Opens the key, or creates it when it is absent. Write access is asked for at once, so a
        // user without rights to the machine's key fails here, before anything is read.
        const LONG error =
            ::RegCreateKeyExW(place.Root, place.Key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                              nullptr, &FKey, nullptr);
        if (error != ERROR_SUCCESS)
            RaiseRegistryError(std::string("Cannot open ") + place.Shown, error);
    }
    TRegistryKey(const TRegistryKey&) = delete;
    TRegistryKey& operator=(const TRegistryKey&) = delete;
    ~TRegistryKey() { ::RegCloseKey(FKey); }
    HKEY Handle() const { return FKey; }

private:
    HKEY FKey = nullptr;
};

// Exists tells an absent value from an empty one. Type is written back as it was read, so
// references such as %SystemRoot% keep expanding; a new value starts as REG_EXPAND_SZ.
struct TPathValue {
    bool Exists = false;
    DWORD Type = REG_EXPAND_SZ;
    std::u16string Text;
};

void RequireText(DWORD type, const TPathPlace& place) {
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw Exception(std::string("Cannot change ") + place.Shown +
                        ": its value is no text (type " + std::to_string(type) + ")");
}

// The whole value, its size asked first; asked again when it grew in between.
TPathValue ReadPath(const TRegistryKey& key, const TPathPlace& place) {
    const std::string reading = std::string("Cannot read ") + place.Shown;
    for (;;) {
        TPathValue value;
        DWORD size = 0;
        LONG error =
            ::RegQueryValueExW(key.Handle(), ValueName, nullptr, &value.Type, nullptr, &size);
        if (error == ERROR_FILE_NOT_FOUND)
            return {};
        if (error != ERROR_SUCCESS)
            RaiseRegistryError(reading, error);
        RequireText(value.Type, place);
        std::vector<BYTE> data(size);
        // On entry size is the buffer's capacity, on return the bytes read, which may be fewer:
        // the code below goes by size, not data.size().
        error =
            ::RegQueryValueExW(key.Handle(), ValueName, nullptr, &value.Type, data.data(), &size);
        if (error == ERROR_MORE_DATA)
            continue;
        if (error != ERROR_SUCCESS)
            RaiseRegistryError(reading, error);
        RequireText(value.Type, place);
        if (size % sizeof(char16_t) != 0)
            throw Exception(reading + ": it holds an odd number of bytes");
        value.Exists = true;
        // For example, 14 bytes make 7 units, "C:\Bin" and its terminator, and 6 remain after the
        // trimming.
        value.Text.resize(size / sizeof(char16_t));
        std::memcpy(value.Text.data(), data.data(), size);
        // Stored with its terminator, or with several, or with none.
        while (!value.Text.empty() && value.Text.back() == u'\0')
            value.Text.pop_back();
        // Windows reads such a value up to the NUL: what follows it could not be kept as it is.
        if (value.Text.find(u'\0') != std::u16string::npos)
            throw Exception(reading + ": it holds a NUL character");
        return value;
    }
}

void WritePath(const TRegistryKey& key, const TPathPlace& place, const TPathValue& value) {
    LONG error;
    // A user's PATH left empty is deleted; the machine's is kept as an empty text.
    if (value.Text.empty() && place.Root == HKEY_CURRENT_USER) {
        error = ::RegDeleteValueW(key.Handle(), ValueName);
    } else {
        const std::wstring text(value.Text.begin(), value.Text.end());
        // The size is in bytes with the terminator: 6 characters are stored as 14 bytes.
        error = ::RegSetValueExW(key.Handle(), ValueName, 0, value.Type,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    if (error != ERROR_SUCCESS)
        RaiseRegistryError(std::string("Cannot write ") + place.Shown, error);
    // Explorer, and through it every program started afterwards, reads the environment again.
    ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                          reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG, 5000,
                          nullptr);
}

// The folder as an entry: an absolute path with nothing that would split or quote it.
std::u16string EntryOf(const std::string& folder) {
    const std::wstring wide = WideFromUtf8(folder);
    // The slash after the colon is required: "C:Tools" depends on the drive's current folder and
    // is refused.
    const bool drive = wide.size() >= 3 && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/');
    const bool share = wide.size() >= 3 && wide[0] == L'\\' && wide[1] == L'\\';
    if (!drive && !share)
        throw Exception("Not an absolute folder: " + folder);
    if (wide.find_first_of(L";\"") != std::wstring::npos)
        throw Exception("A folder whose name holds \";\" or a quote cannot go on PATH: " + folder);
    return PathEntryOf(std::u16string(wide.begin(), wide.end()));
}

bool ChangePath(const std::string& folder, TPathScope scope, bool add) {
    // Comes before the key is opened, so an unsuitable folder raises without touching the
    // registry.
    const std::u16string entry = EntryOf(folder);
    const TPathPlace place = PlaceOf(scope);
    const TRegistryKey key(place);
    TPathValue value = ReadPath(key, place);
    std::u16string changed =
        add ? WithPathEntry(value.Text, entry) : WithoutPathEntry(value.Text, entry);
    if (value.Exists && changed == value.Text)
        return false;
    // Removing from a PATH that does not exist must not create an empty one.
    if (!value.Exists && changed.empty())
        return false;
    // The limit counts the terminator, so 32,766 characters still pass and 32,767 are refused.
    if (changed.size() >= VariableLimit)
        throw Exception(std::string("Cannot add ") + folder + " to " + place.Shown +
                        ": it would be longer than the 32,767 characters Windows allows");
    value.Text = std::move(changed);
    WritePath(key, place, value);
    return true;
}

} // namespace

bool AddToPath(const std::string& folder, TPathScope scope) {
    return ChangePath(folder, scope, true);
}

// The folder is checked as for adding: a relative one raises, while an absolute one that is not
// listed gives false.
bool RemoveFromPath(const std::string& folder, TPathScope scope) {
    return ChangePath(folder, scope, false);
}

} // namespace cadrelo
