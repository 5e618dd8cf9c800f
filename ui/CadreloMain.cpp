/*
 * Passes the command line to StartUp, whose result becomes the exit status.
 */
#include "ui/Cadrelo.h"

int main(int argc, char* argv[]) {
    return cadrelo::StartUp(argc, argv);
}
