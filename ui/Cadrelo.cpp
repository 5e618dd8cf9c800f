#include "ui/Cadrelo.h"

#include "platform/Exception.h"
#include "platform/forms/Forms.h"
#include "ui/main.h"

namespace cadrelo {

int StartUp(int argc, char* argv[]) {
    TApplication application;
    try {
        Application->Initialize(argc, argv);
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(""));
    }
    return 0;
}

} // namespace cadrelo
