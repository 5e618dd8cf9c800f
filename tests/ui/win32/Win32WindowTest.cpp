// The main window on Windows, driven through the controls' own messages: its design, the dialog
// keys, the key field, the memo as a log, Start writing files and the exception display.
#include "forms/win32/Win32Forms.h"
#include "generator/GenerationRun.h"
#include "generator/KeySetting.h"
#include "platform/Exception.h"
#include "tests/PhoneLists.h"
#include "tests/TestSupport.h"
#include "ui/main.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cadrelo {

namespace {

namespace fs = std::filesystem;

const char MacList[] = "# desk phones\n"
                       "0004F2A1B2C1,Anna Berg,2101,2101,qT7#wz91\n"
                       "0004F2A1B2C2,Bruno Costa,2102,2102,Lm4!kd20\n";
const char Template[] = "[line1]\nph1Realm1Active=1\n[end]\n";

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

HWND Control(const std::string& name) {
    auto* control = dynamic_cast<TControl*>(Form1->FindComponent(name));
    return control ? WindowOf(*control) : nullptr;
}

std::string NameOf(HWND window) {
    TControl* control = window ? ControlOf(window) : nullptr;
    return control ? control->Name() : "?";
}

// A control's place and size on the form's client area.
RECT Place(HWND control) {
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, WindowOf(*Form1), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

std::wstring Text(HWND control) {
    wchar_t text[1024] = L"";
    SendMessageW(control, WM_GETTEXT, 1024, LPARAM(text));
    return text;
}

// A key pressed and released on the control that has the focus, through the event loop.
void PressKey(WPARAM key) {
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, LPARAM(0xC0000001));
    ProcessMessages();
}

void TypeChars(HWND control, const std::wstring& text) {
    for (wchar_t c : text)
        SendMessageW(control, WM_CHAR, c, 1);
}

} // namespace

class Win32WindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Application->Initialize(0, nullptr);
        Application->ErrorBox = [](const std::string& caption, const std::string& text) {
            Boxes.push_back(caption + "|" + text);
        };
    }

    void SetUp() override {
        std::mt19937_64 random(std::random_device{}());
        FDir = fs::temp_directory_path() / ("cadrelo-window-" + std::to_string(random()));
        fs::create_directories(FDir / "settings");
        // No settings file: the window shows the shipped default key.
        _putenv_s("APPDATA", (FDir / "settings").string().c_str());
        FOldDir = fs::current_path();
        WriteFile(FDir / "MACLIST.TXT", MacList);
        WriteFile(FDir / "Standardcfg.dat", Template);
        fs::current_path(FDir);
        Boxes.clear();
        Form1 = new TForm1;
        Form1->Show();
        ProcessMessages();
    }

    void TearDown() override {
        delete Form1;
        Form1 = nullptr;
        fs::current_path(FOldDir);
        std::error_code ignored;
        fs::remove_all(FDir, ignored);
    }

    // Clicks Start and runs the event loop until the run has ended.
    void Start() {
        SendMessageW(Control("Button3"), BM_CLICK, 0, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!IsWindowEnabled(Control("Button3")) && std::chrono::steady_clock::now() < until) {
            ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(IsWindowEnabled(Control("Button3")));
    }

    static std::vector<std::string> Boxes;
    fs::path FDir;
    fs::path FOldDir;
};

std::vector<std::string> Win32WindowTest::Boxes;

struct TDesigned {
    const char* Name;
    RECT Bounds; // labels size themselves: their right and bottom are not compared
    const wchar_t* Text;
    bool Visible;
    bool LabelFont;
    COLORREF Colour; // CLR_INVALID: the window's own
};

void PrintTo(const TDesigned& designed, std::ostream* out) {
    *out << designed.Name;
}

// The window as designed, in pixels of the client area.
const TDesigned Design[] = {
    {"Label2", {80, 24, 0, 0}, L"Please Input file prefix\uFF1A", false, true, RGB(0, 0, 128)},
    {"Edit2", {264, 24, 513, 45}, L"", false, false, CLR_INVALID},
    {"Label1", {80, 64, 0, 0}, L"Please Select MAC file\uFF1A", true, true, RGB(0, 0, 128)},
    {"Edit1", {264, 64, 513, 85}, L"MACLIST.TXT", true, false, CLR_INVALID},
    {"Button1", {528, 64, 577, 89}, L"Browse", true, false, CLR_INVALID},
    {"Label3", {64, 104, 0, 0}, L"Please Select Standar file\uFF1A", true, true, RGB(0, 0, 128)},
    {"Edit3", {264, 104, 513, 125}, L"Standardcfg.dat", true, false, CLR_INVALID},
    {"Button2", {528, 104, 577, 129}, L"Browse", true, false, CLR_INVALID},
    {"Label4", {136, 136, 0, 0}, L"Encryption Key :", true, true, RGB(0, 0, 128)},
    {"Label5",
     {400, 136, 0, 0},
     L"(8 characters /  Current is default key)",
     true,
     true,
     RGB(255, 0, 0)},
    {"Memo1", {80, 160, 513, 393}, L"", true, false, CLR_INVALID},
    {"CheckBox1", {528, 168, 625, 185}, L"Enrcryption", true, true, RGB(255, 0, 0)},
    {"Button3", {528, 216, 617, 249}, L"Start", true, false, CLR_INVALID},
    {"Button4", {528, 264, 617, 297}, L"Exit", true, false, CLR_INVALID},
};

class Win32WindowDesign : public Win32WindowTest, public testing::WithParamInterface<TDesigned> {};

TEST_P(Win32WindowDesign, PlaceTextFontColourAndVisibility) {
    const TDesigned& d = GetParam();
    HWND control = Control(d.Name);
    ASSERT_TRUE(control);
    const RECT place = Place(control);
    EXPECT_EQ(place.left, d.Bounds.left);
    EXPECT_EQ(place.top, d.Bounds.top);
    if (d.Bounds.right) {
        EXPECT_EQ(place.right, d.Bounds.right);
        EXPECT_EQ(place.bottom, d.Bounds.bottom);
    } else {
        // A label's height is its font's ascent and descent.
        EXPECT_EQ(place.bottom - place.top, 19);
    }
    EXPECT_EQ(Text(control), d.Text);
    EXPECT_EQ(bool(IsWindowVisible(control)), d.Visible);

    LOGFONTW font{};
    GetObjectW(HFONT(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(font.lfHeight, d.LabelFont ? -16 : -11);
    EXPECT_EQ(font.lfWeight, d.LabelFont ? FW_BOLD : FW_NORMAL);

    // The colour the control is told to draw its text in.
    HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, CLR_INVALID);
    SendMessageW(WindowOf(*Form1), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(control));
    if (d.Colour != CLR_INVALID) {
        EXPECT_EQ(GetTextColor(dc), d.Colour);
    }
    DeleteDC(dc);
}

INSTANTIATE_TEST_SUITE_P(Controls, Win32WindowDesign, testing::ValuesIn(Design),
                         [](const auto& info) { return std::string(info.param.Name); });

// The window lays out the design scaled by its monitor's DPI / 96, fonts included; at 96 DPI that
// is the design itself. ctest runs it once more with Wine at 144 DPI (LogPixels), which
// CADRELO_TEST_DPI then names, so that the scaling cannot pass unseen.
TEST_F(Win32WindowTest, DesignScaledByTheDpi) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (const char* expected = std::getenv("CADRELO_TEST_DPI")) {
        ASSERT_EQ(dpi, std::atoi(expected));
    }
    const auto scaled = [dpi](LONG length) { return MulDiv(length, dpi, 96); };
    RECT outer;
    GetWindowRect(WindowOf(*Form1), &outer);
    EXPECT_EQ(outer.right - outer.left, scaled(703));
    EXPECT_EQ(outer.bottom - outer.top, scaled(465));
    for (const TDesigned& d : Design) {
        SCOPED_TRACE(d.Name);
        HWND control = Control(d.Name);
        const RECT place = Place(control);
        EXPECT_EQ(place.left, scaled(d.Bounds.left));
        EXPECT_EQ(place.top, scaled(d.Bounds.top));
        if (d.Bounds.right) {
            EXPECT_EQ(place.right - place.left, scaled(d.Bounds.right - d.Bounds.left));
            EXPECT_EQ(place.bottom - place.top, scaled(d.Bounds.bottom - d.Bounds.top));
        }
        LOGFONTW font{};
        GetObjectW(HFONT(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_EQ(font.lfHeight, -scaled(d.LabelFont ? 16 : 11));
    }
}

TEST_F(Win32WindowTest, WindowAsDesigned) {
    HWND window = WindowOf(*Form1);
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 202);
    EXPECT_EQ(outer.top, 163);
    EXPECT_EQ(outer.right - outer.left, 703);
    EXPECT_EQ(outer.bottom - outer.top, 465);
    EXPECT_EQ(Text(window), L"Cadrelo Version 1.3.0 ");
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_MAXIMIZEBOX);
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), ULONG_PTR(COLOR_BTNFACE + 1));
    EXPECT_TRUE(GetWindowLongW(Control("Edit1"), GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongW(Control("Edit3"), GWL_STYLE) & ES_READONLY);
    EXPECT_EQ(SendMessageW(Control("CheckBox1"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(IsWindowVisible(Control("ProgressBar1")));
    // No default button.
    for (const char* name : {"Button1", "Button2", "Button3", "Button4"})
        EXPECT_FALSE(GetWindowLongW(Control(name), GWL_STYLE) & BS_DEFPUSHBUTTON) << name;
}

// The focus starts in the MAC list field; Tab walks the fields in their designed order, passing
// over the hidden prefix field; Shift is not needed to come round again.
TEST_F(Win32WindowTest, TabWalksTheDesignedOrder) {
    EXPECT_EQ(NameOf(GetFocus()), "Edit1");
    std::vector<std::string> visited;
    for (int i = 0; i < 9; ++i) {
        PressKey(VK_TAB);
        visited.push_back(NameOf(GetFocus()));
    }
    EXPECT_EQ(visited,
              (std::vector<std::string>{"Edit3", "Button1", "Button2", "Button3", "Button4",
                                        "Memo1", "Edit4", "CheckBox1", "Edit1"}));
}

// Each label stands right before the field it names, where screen readers look for a field's name;
// read-only fields keep the window colour.
TEST_F(Win32WindowTest, LabelsNameTheirFields) {
    const std::pair<const char*, const char*> named[] = {
        {"Label1", "Edit1"}, {"Label2", "Edit2"}, {"Label3", "Edit3"}, {"Label4", "Edit4"}};
    for (const auto& [label, field] : named)
        EXPECT_EQ(GetWindow(Control(field), GW_HWNDPREV), Control(label)) << field;
    HDC dc = CreateCompatibleDC(nullptr);
    SendMessageW(WindowOf(*Form1), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(Control("Edit1")));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
    DeleteDC(dc);
}

// Space presses the focused button: on the check box it turns encryption off.
TEST_F(Win32WindowTest, SpacePressesTheFocusedButton) {
    SetFocus(Control("CheckBox1"));
    PressKey(VK_SPACE);
    EXPECT_FALSE(Form1->CheckBox1->Checked());
    PressKey(VK_SPACE);
    EXPECT_TRUE(Form1->CheckBox1->Checked());
}

// Keys alone do a whole session: Tab to Start, Space starts the run with the focus on Exit, the
// focus comes back to Start at the run's end, then Tab and Space close the window.
TEST_F(Win32WindowTest, KeysAloneThroughARun) {
    const int phones = 300;
    WriteFile(FDir / "MACLIST.TXT", testsupport::PhoneList(phones));
    SendMessageW(Control("CheckBox1"), BM_CLICK, 0, 0);
    SetFocus(Control("Edit1"));
    for (int i = 0; i < 4; ++i)
        PressKey(VK_TAB);
    ASSERT_EQ(NameOf(GetFocus()), "Button3");
    // Space on Start, with only the window's own messages handled: the run's end, queued to
    // another window, waits.
    HWND window = WindowOf(*Form1);
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_SPACE, 1);
    PostMessageW(GetFocus(), WM_KEYUP, VK_SPACE, LPARAM(0xC0000001));
    MSG message;
    while (PeekMessageW(&message, window, 0, 0, PM_REMOVE))
        DispatchFormMessage(message);
    EXPECT_FALSE(IsWindowEnabled(Control("Button3")));
    EXPECT_EQ(NameOf(GetFocus()), "Button4");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!IsWindowEnabled(Control("Button3")) && std::chrono::steady_clock::now() < until) {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(IsWindowEnabled(Control("Button3")));
    EXPECT_EQ(NameOf(GetFocus()), "Button3");
    EXPECT_TRUE(fs::exists(FDir / "0004F200012B.dat"));
    PressKey(VK_TAB);
    EXPECT_EQ(NameOf(GetFocus()), "Button4");
    PressKey(VK_SPACE);
    EXPECT_FALSE(IsWindowVisible(window));
}

// Exit during a run stops it at once: every phone's file named is whole, the log gets nothing more,
// and once what the stopped run left is finished (as the program does before it ends), no temporary
// file is left.
TEST_F(Win32WindowTest, ExitDuringARunLeavesOnlyWholeFiles) {
    const int phones = 20000;
    WriteFile(FDir / "MACLIST.TXT", testsupport::PhoneList(phones));
    SendMessageW(Control("CheckBox1"), BM_CLICK, 0, 0);
    SendMessageW(Control("Button3"), BM_CLICK, 0, 0);
    const auto phoneFiles = [this] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(FDir))
            if (entry.path().extension() == ".dat" && entry.path().filename() != "Standardcfg.dat")
                files.push_back(entry.path());
        return files;
    };
    // The list is far too long to be done before the first files are there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (phoneFiles().size() < 2 && std::chrono::steady_clock::now() < until) {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    SendMessageW(Control("Button4"), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowVisible(WindowOf(*Form1)));
    const std::string log = Form1->Memo1->TextBytes();
    const std::vector<fs::path> files = phoneFiles();
    EXPECT_GE(files.size(), 2u);
    EXPECT_LT(files.size(), std::size_t(phones));
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const int i = std::stoi(file.stem().string().substr(6), nullptr, 16);
        EXPECT_NE(bytes.find("ph1Realm1RegisterPass=pw" + std::to_string(i) + "\r\n"),
                  std::string::npos)
            << file;
        EXPECT_TRUE(bytes.ends_with("[end]\r\n")) << file;
    }
    FinishStoppedRuns();
    for (const auto& entry : fs::directory_iterator(FDir))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    ProcessMessages();
    EXPECT_EQ(Form1->Memo1->TextBytes(), log);
    EXPECT_EQ(log.find("# Done ! "), std::string::npos);
}

// The key field shows the default key as "*", takes eight characters and no ninth.
TEST_F(Win32WindowTest, KeyField) {
    HWND key = Control("Edit4");
    EXPECT_EQ(Form1->Edit4->CharCodes(), testsupport::DefaultKeyText());
    EXPECT_EQ(SendMessageW(key, EM_GETPASSWORDCHAR, 0, 0), '*');
    SetWindowTextW(key, L"");
    TypeChars(key, L"abcdefghi");
    EXPECT_EQ(Text(key), L"abcdefgh");
}

// A line that is valid UTF-8 (a file's name) shows as such; other bytes show in the code page.
TEST_F(Win32WindowTest, MemoShowsNamesInAnyAlphabet) {
    Form1->Memo1->Clear();
    Form1->Memo1->AppendText("\xD0\x9C\xD0\xB0\xD1\x82\xD0\xB0\\\xE8\xA1\xA8.dat\r\n");
    const std::wstring ansi = WideFromUtf8("caf\xE9");
    Form1->Memo1->AppendText("caf\xE9\r\n");
    EXPECT_EQ(Text(Control("Memo1")), L"\u041C\u0430\u0442\u0430\\\u8868.dat\r\n" + ansi + L"\r\n");
    EXPECT_EQ(ansi.size(), 4u);
    EXPECT_EQ(ansi.substr(0, 3), L"caf");
}

// Start with the relative names reads both lists from the current directory, writes the phones'
// files and logs the end marker; a second Start logs each file as existing.
TEST_F(Win32WindowTest, StartWritesTheFilesAndLogs) {
    SendMessageW(Control("CheckBox1"), BM_CLICK, 0, 0);
    Start();
    EXPECT_EQ(Boxes, std::vector<std::string>{});
    EXPECT_EQ(Form1->Memo1->TextBytes(), "# Done ! \r\n");
    EXPECT_EQ(Text(Control("Memo1")), L"# Done ! \r\n");
    std::ifstream written(FDir / "0004F2A1B2C1.dat", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(written), {}};
    EXPECT_NE(bytes.find("ph1Realm1DisplayName=Anna Berg\r\n"), std::string::npos) << bytes;

    Start();
    const std::string exists = " >>> New Configuration File exist, Maybe duplicate MAC address "
                               "in the input file !!!\r\n";
    EXPECT_EQ(Form1->Memo1->TextBytes(), "# Done ! \r\nLine parse error on line:2" + exists +
                                             "Line parse error on line:3" + exists +
                                             "# Done ! \r\n");
}

// Start reads a list with a header row: the phone's file from the standard file its row names,
// with its setting.
TEST_F(Win32WindowTest, StartReadsAListWithAHeaderRow) {
    WriteFile(FDir / "desk.dat", "[desk]\nph1Realm1Active=1\nlanguage=en\n");
    WriteFile(FDir / "Phones.csv", "MAC,Password 1,language,Standard file\n"
                                   "00:04:F2:A1:C3:01,pw1,de,desk.dat\n");
    SetWindowTextW(Control("Edit1"), L"Phones.csv");
    SendMessageW(Control("CheckBox1"), BM_CLICK, 0, 0);
    Start();
    EXPECT_EQ(Boxes, std::vector<std::string>{});
    EXPECT_EQ(Form1->Memo1->TextBytes(), "# Done ! \r\n");
    std::ifstream written(FDir / "0004F2A1C301.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}),
              "[desk]\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=\r\nph1Realm1UserName=\r\n"
              "ph1Realm1RegisterName=\r\nph1Realm1RegisterPass=pw1\r\nlanguage=de\r\n");
}

// A key with a character that has no single-byte code is refused before anything is written.
TEST_F(Win32WindowTest, KeyWithoutCodesIsRefused) {
    SetWindowTextW(Control("Edit4"), L"Key\u4e2d2024");
    SendMessageW(Control("Button3"), BM_CLICK, 0, 0);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].rfind(Application->Title() + "|The encryption key can hold only", 0), 0u)
        << Boxes[0];
    EXPECT_TRUE(IsWindowEnabled(Control("Button3")));
    EXPECT_FALSE(fs::exists(FDir / "0004F2A1B2C1.dat"));
}

// The memo keeps the bytes of every kind of line break, shows each as one, and typing between
// lines changes only the bytes typed over.
TEST_F(Win32WindowTest, MemoKeepsTheLogsBytes) {
    HWND memo = Control("Memo1");
    Form1->Memo1->AppendText("one\n\r\ntwo\r");
    Form1->Memo1->AppendText("\nCaf\xe9 x\ry\n");
    Form1->Memo1->AddLine("# Done ! ");
    EXPECT_EQ(Form1->Memo1->TextBytes(), "one\n\r\ntwo\r\nCaf\xe9 x\ry\n# Done ! \r\n");
    EXPECT_EQ(Text(memo), L"one\r\ntwo\r\nCaf\u00e9 x\r\ny\r\n# Done ! \r\n");

    SendMessageW(memo, EM_SETSEL, 3, 3);
    TypeChars(memo, L"X");
    SendMessageW(memo, EM_SETSEL, 9, 9); // after "two"
    TypeChars(memo, L"\b");
    EXPECT_EQ(Form1->Memo1->TextBytes(), "oneX\n\r\ntw\r\nCaf\xe9 x\ry\n# Done ! \r\n");
    // Deleting a line break deletes all its bytes.
    SendMessageW(memo, EM_SETSEL, 4, 4);
    SendMessageW(memo, WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(Form1->Memo1->TextBytes(), "oneXtw\r\nCaf\xe9 x\ry\n# Done ! \r\n");
}

// An exception that leaves a click handler reaches the message box; the window goes on.
TEST_F(Win32WindowTest, HandlerExceptionsReachTheErrorBox) {
    int clicks = 0;
    Form1->Button1->OnClick = [&](TObject*) {
        ++clicks;
        throw Exception("Cannot open file x");
    };
    SendMessageW(Control("Button1"), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Boxes, std::vector<std::string>{Application->Title() + "|Cannot open file x."});
    EXPECT_TRUE(Form1->Visible());
}

// The open-file dialog's window and its list of files, once it shows on this thread.
HWND OpenDialog = nullptr;

BOOL CALLBACK FindDialog(HWND window, LPARAM) {
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (std::wstring(name) != L"#32770" || !IsWindowVisible(window))
        return TRUE;
    OpenDialog = window;
    return FALSE;
}

HWND FindDescendant(HWND parent, const wchar_t* windowClass) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = L"";
        GetClassNameW(child, name, 32);
        if (std::wstring(name) == windowClass)
            return child;
        if (HWND found = FindDescendant(child, windowClass))
            return found;
    }
    return nullptr;
}

// What the dialog script does, from a timer in the dialog's own event loop.
std::function<void(HWND dialog, HWND list)> DialogScript;

void CALLBACK RunDialogScript(HWND, UINT, UINT_PTR id, DWORD) {
    OpenDialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, 0);
    HWND list = OpenDialog ? FindDescendant(OpenDialog, L"SysListView32") : nullptr;
    if (!list || SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) < 2)
        return;
    KillTimer(nullptr, id);
    DialogScript(OpenDialog, list);
}

// Selects the list's item `index` as a click on it would.
void Select(HWND list, int index) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&item));
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(index), LPARAM(&item));
}

// The field follows the selection in the dialog while it is open, by full paths, and keeps the last
// one; the other field stays as it was.
TEST_F(Win32WindowTest, BrowseFollowsTheSelection) {
    fs::create_directories(FDir / "lists");
    WriteFile(FDir / "lists" / "first.txt", "x");
    WriteFile(FDir / "lists" / "second.txt", "x");
    fs::current_path(FDir / "lists");
    std::vector<std::string> followed;
    DialogScript = [&](HWND dialog, HWND list) {
        Select(list, 0);
        followed.push_back(Form1->Edit1->Text());
        Select(list, 1);
        followed.push_back(Form1->Edit1->Text());
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
    SetTimer(nullptr, 0, 50, RunDialogScript);
    SendMessageW(Control("Button1"), BM_CLICK, 0, 0);
    const std::string folder = fs::canonical(FDir / "lists").string();
    EXPECT_EQ(followed,
              (std::vector<std::string>{folder + "\\first.txt", folder + "\\second.txt"}));
    EXPECT_EQ(Form1->Edit1->Text(), folder + "\\second.txt");
    EXPECT_EQ(Form1->Edit3->Text(), "Standardcfg.dat");
}

// Components keep their places when the window is resized; scroll bars come only while it is
// smaller than they need, and scroll the components.
TEST_F(Win32WindowTest, ScrollBarsOnlyWhenSmaller) {
    HWND window = WindowOf(*Form1);
    const auto bars = [&] {
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        return std::make_pair(bool(style & WS_HSCROLL), bool(style & WS_VSCROLL));
    };
    EXPECT_EQ(bars(), std::make_pair(false, false));
    SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(bars(), std::make_pair(true, true));
    SendMessageW(window, WM_HSCROLL, SB_PAGEDOWN, 0);
    EXPECT_LT(Place(Control("Button4")).left, 528);
    SetWindowPos(window, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(bars(), std::make_pair(false, false));
    EXPECT_EQ(Place(Control("Button4")).left, 528);
    EXPECT_EQ(Place(Control("Button4")).top, 264);
}

TEST_F(Win32WindowTest, ExitClosesTheWindow) {
    SendMessageW(Control("Button4"), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowVisible(WindowOf(*Form1)));
}

} // namespace cadrelo

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    cadrelo::TApplication application;
    return RUN_ALL_TESTS();
}
