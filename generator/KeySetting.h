#pragma once

#include "generator/MacCase.h"

#include <string>

namespace cadrelo {

// The default encryption key, and the letter case of the MACs in the phones' file names, are
// settings shared by the window and the command line. They live in the settings file; when there
// is no settings file, or it does not set one, the shipped value is used (the shipped key; the
// MACs as the list writes them).
//
// The settings file is UTF-8 (or single-byte) text, one entry a line; a byte order mark at its
// start is skipped. A line is blank, a comment (its first character other than a blank is "#"), or
// a setting: its name, "=", its value, with blanks (spaces, tabs) allowed before the name and
// around "=". The value runs to the end of the line. The settings are DefaultKey and MacCase,
// written in exactly this letter case: another spelling is reported, never passed over, so that a
// key the administrator wrote is never replaced by the shipped one without a word.
//
// Each reader raises for the file as a whole (it cannot be read, is UTF-16 text, or holds a line
// that is neither blank, a comment nor one of the two settings) and for its own setting; a fault
// of the other setting is that one's reader's to say.

// The settings file: <the user's settings folder>/cadrelo/cadrelo.conf; empty when the user has
// no such folder.
std::string SettingsFilePath();

// The default key and where it comes from.
struct TKeySetting {
    std::string Key;           // the key's bytes: the characters' Latin-1 codes
    bool Shipped = false;      // the settings file is not there or does not set the key
    bool OpenToOthers = false; // the settings file is there and others may read or write it
};

// Reads the default key setting. Raises an exception whose message names the settings file (and the
// line, for a line at fault) when the file is there but cannot be read, is UTF-16 text, holds a
// line that is neither blank, a comment nor a setting, sets DefaultKey twice or to nothing, or
// sets a key with a character beyond Latin-1. No message shows the key.
TKeySetting ReadKeySetting();

// Reads the MacCase setting: "lower" or "upper" (blanks at the value's ends ignored); AsWritten
// when the file is not there or does not set it. Raises as ReadKeySetting does for the file, and
// for MacCase set twice or to anything else, naming the file and the line.
TMacCase ReadMacCaseSetting();

// The warning for a file that holds a key and that others may read or write: it names the file and
// the command that makes it private.
std::string OpenToOthersWarning(const std::string& path);

} // namespace cadrelo
