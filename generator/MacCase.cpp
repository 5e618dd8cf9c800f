#include "generator/MacCase.h"

namespace cadrelo {

bool MacCaseNamed(std::string_view word, TMacCase& macCase) {
    if (word == MacCaseLower)
        macCase = TMacCase::Lower;
    else if (word == MacCaseUpper)
        macCase = TMacCase::Upper;
    else
        return false;
    return true;
}

void PutInCase(std::string& mac, TMacCase macCase) {
    if (macCase == TMacCase::AsWritten)
        return;
    for (char& c : mac)
        if (macCase == TMacCase::Lower && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (macCase == TMacCase::Upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

} // namespace cadrelo
