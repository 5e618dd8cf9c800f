#pragma once

// A deployment in a temporary folder, for the tables of plan, replace, prune, rekey and export:
// the standard file, a folder "phones" of the phones' files, the list; what the run writes for a
// line, built from the file format by hand and encrypted by OpenSSL where the tests have it; and
// what a run tells its log, each event as a short line. Header-only.

#include "cipher/LbCipher.h"
#include "cipher/RunKey.h"
#include "generator/Deployment.h"
#include "generator/GenerationRun.h"
#include "generator/Plan.h"

#include "tests/TestSupport.h"
#ifdef CADRELO_TEST_OPENSSL
#include "tests/OpenSslDes.h"
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace cadrelo::testsupport {

inline const std::string KeyA = "Abcde123";
inline const std::string KeyB = "Other456";
inline const std::string KeyC = "Third789";
inline const std::string StandardText = "[line1]\nph1Realm1Active=1\nph1Realm1Port=5060\n";

// The list line of the phone `mac` whose password is `pass` (no line end).
inline std::string Line(const std::string& mac, const std::string& pass) {
    return mac + ",Anna," + mac.substr(8) + ",reg," + pass;
}

// The text the run writes for that line from StandardText: its lines with CR LF, the account
// block after the key line.
inline std::string PhoneText(const std::string& mac, const std::string& pass) {
    return "[line1]\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=Anna\r\nph1Realm1UserName=" +
           mac.substr(8) + "\r\nph1Realm1RegisterName=reg\r\nph1Realm1RegisterPass=" + pass +
           "\r\nph1Realm1Port=5060\r\n";
}

// The DES-ECB blocks of `bytes` under `key`: OpenSSL's where the tests have it; else (the Windows
// build) the program's own block cipher, whose published vectors run there.
inline std::string EcbBlocks(std::string bytes, const std::string& key) {
#ifdef CADRELO_TEST_OPENSSL
    return OpenSslEcb(KeyFromText(key), bytes, true);
#else
    const TRunKey runKey(key);
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        TDESBlock block;
        std::memcpy(block.data(), bytes.data() + at, 8);
        EncryptDES(runKey.Encryption(), block);
        std::memcpy(bytes.data() + at, block.data(), 8);
    }
    return bytes;
#endif
}

// `text` in the file format as encrypt writes it: its whole blocks, then a length block that holds
// the rest, zeros, and the rest's length in its last byte.
inline std::string EncryptFormat(const std::string& text, const std::string& key) {
    const std::size_t whole = text.size() / 8 * 8;
    std::string last = text.substr(whole) + std::string(8 - (text.size() - whole), '\0');
    last[7] = static_cast<char>(text.size() - whole);
    return EcbBlocks(text.substr(0, whole) + last, key);
}

// `text` as the run writes it under `key`: padded with blanks and CR LF to whole blocks (none for
// a whole block; 6 - r blanks for a rest r of 1 to 6, 7 for 7), then a length block that counts no
// bytes, each block DES-ECB. Plain (no key): the text as it is.
inline std::string FileOfText(std::string text, const std::string& key) {
    if (key.empty())
        return text;
    const std::size_t rest = text.size() % 8;
    if (rest != 0)
        text += std::string(rest == 7 ? 7 : 6 - rest, ' ') + "\r\n";
    return EcbBlocks(text + std::string(8, '\0'), key);
}

// What the run writes for the line Line(mac, pass) under `key` (none: plain).
inline std::string PhoneFile(const std::string& mac, const std::string& pass,
                             const std::string& key) {
    return FileOfText(PhoneText(mac, pass), key);
}

// `text` with every name in `folder` (its path and separator) given as the name alone.
inline std::string WithoutFolder(std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find(folder)) != std::string::npos;)
        text.erase(at, folder.size());
    return text;
}

// What a run tells its log, one short line per event, the phones' folder left out of the names:
// "wrote F", "replaced F", "unchanged F", "left F: why", "renamed F to G", "removed F",
// "failed F: why", "settled: ACTION F as G"; the run log's own messages as "log: TEXT" (without CR
// LF); the end marker as "done"; a plan's verdicts as plan says them: "new MAC", "same MAC",
// "changed MAC: renamed from F, NAME, NAME", "unreadable MAC", "orphan F". Warnings are gathered
// apart, each with its hints, a line each. No folder (empty): the names as told.
class TEventLog : public TReport {
public:
    explicit TEventLog(std::string folder = {}) : FFolder(std::move(folder)) {}
    void Heard(const TEvent& event) override {
        static const char* const actions[] = {"removed", "put back", "kept", "finished"};
        if (const TRunLogText said = RunLogText(event); said.Any && !said.Line) {
            std::string t = Short(said.Head + std::string(said.Tail) + "\r\n");
            while (t.ends_with("\r\n"))
                t.resize(t.size() - 2);
            Events.push_back("log: " + t);
        }
        switch (event.Kind) {
        case TEvent::Done:
            Events.push_back("done");
            break;
        case TEvent::CannotCreate:
            Events.push_back("failed " + Short(event.File) + ": " + event.Reason);
            break;
        case TEvent::Written:
            Events.push_back((event.Replaced ? "replaced " : "wrote ") + Short(event.File));
            break;
        case TEvent::Unchanged:
            Events.push_back("unchanged " + Short(event.File));
            break;
        case TEvent::Left:
            Events.push_back("left " + Short(event.File) + ": " + event.Text);
            break;
        case TEvent::Renamed:
            Events.push_back("renamed " + Short(event.From) + " to " + Short(event.File));
            break;
        case TEvent::Removed:
            Events.push_back("removed " + Short(event.File));
            break;
        case TEvent::New:
        case TEvent::Same:
        case TEvent::Unreadable:
            Events.push_back(std::string(event.Kind == TEvent::New    ? "new "
                                         : event.Kind == TEvent::Same ? "same "
                                                                      : "unreadable ") +
                             event.Mac);
            break;
        case TEvent::Changed:
            Events.push_back(Changed(event));
            break;
        case TEvent::Orphan:
            Events.push_back("orphan " + Short(event.File));
            break;
        case TEvent::Warning:
            Warnings += event.Text + "\n";
            for (const std::string& hint : event.Hints)
                Warnings += hint + "\n";
            break;
        case TEvent::Settled:
            Events.push_back(
                std::string("settled: ") + actions[event.LeftOver.Action] + " " +
                Short(event.LeftOver.File) +
                (event.LeftOver.Name.empty() ? "" : " as " + Short(event.LeftOver.Name)));
            break;
        default:
            break;
        }
    }
    // The events but the end marker, each followed by LF.
    std::string Text() const {
        std::string text;
        for (const std::string& event : Events)
            if (event != "done")
                text += event + "\n";
        return text;
    }
    std::vector<std::string> Events;
    std::string Warnings;

private:
    std::string Short(const std::string& text) const {
        return FFolder.empty() ? text : WithoutFolder(text, FFolder);
    }
    std::string Changed(const TEvent& event) const {
        std::string said = "changed " + event.Mac + ":";
        const char* separator = " ";
        if (!event.From.empty()) {
            said += separator + ("renamed from " + Short(event.From));
            separator = ", ";
        }
        for (const std::string& name : event.Names) {
            said += separator + name;
            separator = ", ";
        }
        return said;
    }
    std::string FFolder;
};

// What a plan told (TEventLog's lines, and its warnings apart), and counted.
struct TPlanSaid {
    std::string Out, Warnings;
    TPlanResult Result;
};

// The deployment of the folder "phones" with the standard file StandardText, in a temporary
// folder.
class TDeploymentFolder {
public:
    TDeploymentFolder() {
        Dir.Write("Standardcfg.dat", StandardText);
        std::filesystem::create_directory(Dir.Path("phones"));
    }

    // The deployment of the folder "phones" and the list `list` of the temporary folder, under
    // `key` (none: plain), its names of `prefix`, their MACs in `macCase`.
    TDeployment At(const std::string& key, const std::string& list = "MACLIST.TXT",
                   const std::string& prefix = "", TMacCase macCase = TMacCase::AsWritten) const {
        return TDeployment({Dir.Path(list), nullptr, Dir.Path("Standardcfg.dat")},
                           TPhoneFolder(Dir.Path("phones"), prefix, !key.empty(), key, macCase));
    }

    // The start of every phone's file's path: the folder and its separator.
    std::string Folder() const {
        const std::string name = At("").FileName("0004F2000000");
        return name.substr(0, name.size() - std::string("0004F2000000.dat").size());
    }

    // `lines`, each with LF, as the list MACLIST.TXT.
    void List(const std::vector<std::string>& lines) const {
        std::string list;
        for (const std::string& line : lines)
            list += line + "\n";
        Dir.Write("MACLIST.TXT", list);
    }

    // The run over the list MACLIST.TXT under `key`, its events in `log`.
    TRunResult Generate(const std::string& key, const TRunOptions& options, TEventLog& log) const {
        return GenerateConfigurations(At(key), options, log);
    }

    // The phones' files generate writes for `lines` under `key` (none: plain), through a list of
    // their own.
    void Made(const std::vector<std::string>& lines, const std::string& key) const {
        std::string list;
        for (const std::string& line : lines)
            list += line + "\n";
        Dir.Write("made.txt", list);
        TEventLog log(Folder());
        const TRunResult result = GenerateConfigurations(At(key, "made.txt"), {}, log);
        ASSERT_EQ(result.Written, lines.size()) << log.Text();
    }

    // What plan tells of the list MACLIST.TXT under `key`.
    TPlanSaid Plan(const std::string& key) const {
        TEventLog log(Folder());
        TPlanSaid said;
        said.Result = PlanDeployment(At(key), log);
        said.Out = log.Text();
        said.Warnings = log.Warnings;
        return said;
    }

    std::string Phone(const std::string& name) const { return Dir.Read("phones/" + name); }
    void Put(const std::string& name, const std::string& bytes) const {
        Dir.Write("phones/" + name, bytes);
    }

    TTempDir Dir;
};

// What an export hears of the files it leaves out, the folder left out of their names.
class TLeftOutLog : public TReport {
public:
    explicit TLeftOutLog(std::string folder) : FFolder(std::move(folder)) {}
    void Heard(const TEvent& event) override {
        if (event.Kind == TEvent::LeftOut)
            Said += WithoutFolder(event.File, FFolder) + ": " + event.Text + "\n";
    }
    std::string Said;

private:
    std::string FFolder;
};

} // namespace cadrelo::testsupport
