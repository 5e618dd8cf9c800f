#pragma once

#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

namespace cadrelo {

// The tool's one window: the run's settings, Start and Exit, and the run log.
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

    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void OpenDialog1SelectionChange(TObject* Sender);

    explicit TForm1(QWidget* Owner = nullptr);
};

extern TForm1* Form1;

} // namespace cadrelo
