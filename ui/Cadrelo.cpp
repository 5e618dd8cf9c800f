#include "Cadrelo.h"

#include "Exception.h"
#include "Forms.h"
#include "main.h"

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
