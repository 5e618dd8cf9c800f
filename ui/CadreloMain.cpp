#include "Cadrelo.h"

int main(int argc, char* argv[]) {
    return StartUp(argc, argv);
}
