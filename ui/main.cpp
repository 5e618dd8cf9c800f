#include "ui/main.h"

#include "cipher/RunKey.h"
#include "generator/GenerationRun.h"
#include "generator/KeySetting.h"
#include "platform/Exception.h"
#include "platform/Secrets.h"
#include "platform/Version.h"
#include "ui/BackgroundRun.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace cadrelo {

TForm1* Form1 = nullptr;

namespace {

// The default key setting for the key field: its bytes are the characters' codes. A settings file
// that cannot be read or understood is shown at start-up and leaves the field empty, so that Start
// with encryption asks for a key instead of using one nobody chose.
std::string SettingKeyText() {
    try {
        TKeySetting setting = ReadKeySetting();
        TWipeGuard wipeKey(setting.Key);
        if (setting.OpenToOthers)
            std::cerr << "cadrelo: warning: " << OpenToOthersWarning(SettingsFilePath()) << '\n';
        return setting.Key;
    } catch (const Exception& e) {
        if (Application)
            Application->ShowException(e);
        return std::string();
    }
}

// The edit field that the file dialog is filling.
TEdit* BrowseTarget = nullptr;

// The run that works, if any.
std::unique_ptr<TBackgroundRun> Running;

const TFont WindowFont{"MS Sans Serif", 11};
const TFont LabelFont{"Times New Roman", 16, true};

// The progress bar's steps, and how often a working run's messages reach the memo.
constexpr int ProgressSteps = 1000;
constexpr int RefreshInterval = 250;

// The window as designed: every component with its place, size, text, font, colour, visibility,
// tab order and handler, created in the order of the design.
void CreateDesignedComponents(TForm1& form) {
    form.SetName("Form1");
    form.SetBounds(202, 163, 703, 465);
    form.SetCaption(std::string("Cadrelo Version ") + VersionText + " ");
    form.SetFont(WindowFont);

    form.Label1 = new TLabel(&form, "Label1");
    form.Label1->SetBounds(80, 64, 173, 19);
    form.Label1->SetCaption("Please Select MAC file\uFF1A");
    form.Label1->SetFont(LabelFont);
    form.Label1->SetFontColor(clNavy);

    form.Label2 = new TLabel(&form, "Label2");
    form.Label2->SetBounds(80, 24, 168, 19);
    form.Label2->SetCaption("Please Input file prefix\uFF1A");
    form.Label2->SetFont(LabelFont);
    form.Label2->SetFontColor(clNavy);
    form.Label2->SetVisible(false);

    form.Edit1 = new TEdit(&form, "Edit1");
    form.Edit1->SetBounds(264, 64, 249, 21);
    form.Edit1->SetFont(WindowFont);
    form.Edit1->SetReadOnly(true);
    form.Edit1->SetTabOrder(0);

    form.Edit2 = new TEdit(&form, "Edit2");
    form.Edit2->SetBounds(264, 24, 249, 21);
    form.Edit2->SetVisible(false);
    form.Edit2->SetTabOrder(1);

    form.Label3 = new TLabel(&form, "Label3");
    form.Label3->SetBounds(64, 104, 187, 19);
    form.Label3->SetCaption("Please Select Standar file\uFF1A");
    form.Label3->SetFont(LabelFont);
    form.Label3->SetFontColor(clNavy);

    form.Edit3 = new TEdit(&form, "Edit3");
    form.Edit3->SetBounds(264, 104, 249, 21);
    form.Edit3->SetReadOnly(true);
    form.Edit3->SetTabOrder(2);

    form.Button1 = new TButton(&form, "Button1");
    form.Button1->SetBounds(528, 64, 49, 25);
    form.Button1->SetCaption("Browse");
    form.Button1->SetTabOrder(3);
    form.Button1->OnClick = [&form](TObject* Sender) { form.Button1Click(Sender); };

    form.Button2 = new TButton(&form, "Button2");
    form.Button2->SetBounds(528, 104, 49, 25);
    form.Button2->SetCaption("Browse");
    form.Button2->SetTabOrder(4);
    form.Button2->OnClick = [&form](TObject* Sender) { form.Button2Click(Sender); };

    form.Button3 = new TButton(&form, "Button3");
    form.Button3->SetBounds(528, 216, 89, 33);
    form.Button3->SetCaption("Start");
    form.Button3->SetTabOrder(5);
    form.Button3->OnClick = [&form](TObject* Sender) { form.Button3Click(Sender); };

    form.Button4 = new TButton(&form, "Button4");
    form.Button4->SetBounds(528, 264, 89, 33);
    form.Button4->SetCaption("Exit");
    form.Button4->SetTabOrder(6);
    form.Button4->OnClick = [&form](TObject* Sender) { form.Button4Click(Sender); };

    form.OpenDialog1 = new TOpenDialog(&form, "OpenDialog1");
    form.OpenDialog1->OnSelectionChange = [&form](TObject* Sender) {
        form.OpenDialog1SelectionChange(Sender);
    };

    form.Memo1 = new TMemo(&form, "Memo1");
    form.Memo1->SetBounds(80, 160, 433, 233);
    form.Memo1->SetWordWrap(true);
    form.Memo1->SetScrollBars(false);
    form.Memo1->SetTabOrder(7);

    // The key's bytes are the characters' codes, both ways.
    form.Edit4 = new TEdit(&form, "Edit4");
    form.Edit4->SetBounds(264, 136, 121, 21);
    form.Edit4->SetMaxLength(8);
    form.Edit4->SetPasswordChar('*');
    std::string key = SettingKeyText();
    TWipeGuard wipeKey(key);
    form.Edit4->SetCharCodes(key);
    form.Edit4->SetTabOrder(8);

    form.CheckBox1 = new TCheckBox(&form, "CheckBox1");
    form.CheckBox1->SetBounds(528, 168, 97, 17);
    form.CheckBox1->SetCaption("Enrcryption");
    form.CheckBox1->SetChecked(true);
    form.CheckBox1->SetFont(LabelFont);
    form.CheckBox1->SetFontColor(clRed);
    form.CheckBox1->SetTabOrder(9);

    form.Label4 = new TLabel(&form, "Label4");
    form.Label4->SetBounds(136, 136, 113, 19);
    form.Label4->SetCaption("Encryption Key :");
    form.Label4->SetFont(LabelFont);
    form.Label4->SetFontColor(clNavy);

    form.Label5 = new TLabel(&form, "Label5");
    form.Label5->SetBounds(400, 136, 254, 19);
    form.Label5->SetCaption("(8 characters /  Current is default key)");
    form.Label5->SetFont(LabelFont);
    form.Label5->SetFontColor(clRed);

    form.Label1->SetFocusControl(form.Edit1);
    form.Label2->SetFocusControl(form.Edit2);
    form.Label3->SetFocusControl(form.Edit3);
    form.Label4->SetFocusControl(form.Edit4);

    // In the free space right of the memo, below Exit.
    form.ProgressBar1 = new TProgressBar(&form, "ProgressBar1");
    form.ProgressBar1->SetBounds(528, 312, 126, 17);
    form.ProgressBar1->SetMax(ProgressSteps);
    form.ProgressBar1->SetVisible(false);

    form.Timer1 = new TTimer(&form, "Timer1");
    form.Timer1->SetInterval(RefreshInterval);
    form.Timer1->OnTimer = [&form](TObject* Sender) { form.Timer1Timer(Sender); };
    form.OnClose = [&form](TObject* Sender) { form.FormClose(Sender); };
}

// The components a run reads take no input while it works; the progress bar shows only then.
// The keyboard focus waits on Exit meanwhile, so that a keyboard user can stop the run, and comes
// back to Start after: a locked control would hold it where no key reaches.
void ShowRunning(TForm1& form, bool running) {
    if (running)
        form.Button4->SetFocus();
    for (auto* control : {form.Button1, form.Button2, form.Button3})
        control->SetEnabled(!running);
    form.Edit4->SetEnabled(!running);
    form.CheckBox1->SetEnabled(!running);
    if (!running)
        form.Button3->SetFocus();
    form.ProgressBar1->SetPosition(0);
    form.ProgressBar1->SetVisible(running);
    form.Timer1->SetEnabled(running);
}

// The run's messages so far go to the memo, as the run gave them.
void ShowMessages(TForm1& form) {
    for (const TLogEntry& entry : Running->TakeMessages())
        if (entry.Line)
            form.Memo1->AddLine(entry.Text);
        else
            form.Memo1->AppendText(entry.Text);
    form.ProgressBar1->SetPosition(int(Running->Progress() * ProgressSteps));
}

// The worker has ended: the last messages, the window as before, and an exception that left the
// run shown as one from a click.
void EndRun(TForm1& form) {
    ShowMessages(form);
    const std::exception_ptr failure = Running->Failure();
    Running.reset();
    ShowRunning(form, false);
    if (failure)
        CallEventHandler([failure](TObject*) { std::rethrow_exception(failure); }, form.Button3);
}

// The phones' keys are single bytes: a character beyond Latin-1 has none, and is refused before
// anything is written. Without encryption the key is not used.
std::string KeyBytes(const TEdit& field, bool encrypt) {
    if (!encrypt)
        return {};
    std::optional<std::string> key = field.CharCodes();
    if (!key)
        throw Exception("The encryption key can hold only Latin-1 characters: please "
                        "type it again");
    TWipeGuard wipeKey(*key);
    RequireKey(*key, "Please input the encryption key, or turn encryption off");
    return std::string(*key);
}

} // namespace

TForm1::TForm1(TWinControl* Owner) : TForm(Owner) {
    CreateDesignedComponents(*this);
    Edit2->SetText("");
    Edit1->SetText(DefaultMacList);
    Edit3->SetText(DefaultStandardFile);
    Memo1->Clear();
}

TForm1::~TForm1() {
    Running.reset();
}

void TForm1::Button1Click(TObject* /*Sender*/) {
    BrowseTarget = Edit1;
    OpenDialog1->Execute();
}

void TForm1::Button2Click(TObject* /*Sender*/) {
    BrowseTarget = Edit3;
    OpenDialog1->Execute();
}

void TForm1::Button3Click(TObject* /*Sender*/) {
    if (Running)
        return;
    TRunSettings settings;
    settings.MacListPath = Edit1->Text();
    settings.TemplatePath = Edit3->Text();
    settings.FilePrefix = Edit2->Text();
    settings.Encrypt = CheckBox1->Checked();
    TWipeGuard wipeKey(settings.KeyText);
    settings.KeyText = KeyBytes(*Edit4, settings.Encrypt);
    // Read at each Start: a settings file that cannot be read or understood starts no run.
    settings.MacCase = ReadMacCaseSetting();
    Running = std::make_unique<TBackgroundRun>(std::move(settings), [this] { EndRun(*this); });
    ShowRunning(*this, true);
}

void TForm1::Button4Click(TObject* /*Sender*/) {
    Form1->Close();
}

void TForm1::OpenDialog1SelectionChange(TObject* /*Sender*/) {
    if (BrowseTarget)
        BrowseTarget->SetText(OpenDialog1->FileName());
}

void TForm1::Timer1Timer(TObject* /*Sender*/) {
    if (Running)
        ShowMessages(*this);
}

void TForm1::FormClose(TObject* /*Sender*/) {
    Running.reset();
}

} // namespace cadrelo
