#pragma once

#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"

namespace cadrelo {

// The tool's one window: the run's settings, Start and Exit, and the run log.
// The components keep the names of the window's design, numbered by class: Edit1 is the MAC list
// (Button1 its Browse), Edit2 the file prefix (hidden with its Label2), Edit3 the standard file
// (Button2 its Browse), Edit4 the key; Button3 is Start, Button4 Exit, CheckBox1 the encryption
// switch, Memo1 the run log.
class TForm1 : public TForm {
public:
    // The components, in the order of the design.
    TLabel* Label1;
    TLabel* Label2;
    TEdit* Edit1;
    TEdit* Edit2;
    TLabel* Label3;
    TEdit* Edit3;
    TButton* Button1;
    TButton* Button2;
    TButton* Button3;
    TButton* Button4;
    TOpenDialog* OpenDialog1;
    TMemo* Memo1;
    TEdit* Edit4;
    TCheckBox* CheckBox1;
    TLabel* Label4;
    TLabel* Label5;
    // Shown only while a run works, below Exit.
    TProgressBar* ProgressBar1;
    // Brings a working run's messages and progress to the window, a few times a second.
    TTimer* Timer1;

    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    // Starts a run on a worker thread; the window stays live, with the run's inputs locked.
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void OpenDialog1SelectionChange(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    // A working run stops after the phone it is writing, and says nothing more.
    void FormClose(TObject* Sender);

    explicit TForm1(TWinControl* Owner = nullptr);
    // Stops a working run first.
    ~TForm1() override;
};

extern TForm1* Form1;

} // namespace cadrelo
