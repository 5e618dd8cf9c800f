#pragma once

// Lists of many phones and a standard file of some size, for tests and benchmarks. Header-only.

#include <cstdio>
#include <string>

namespace cadrelo::testsupport {

// A MAC list of `phones` good lines: MACs 0004F2000000 upwards, each with its own accounts.
inline std::string PhoneList(int phones) {
    std::string list;
    char line[128];
    for (int i = 0; i < phones; ++i) {
        std::snprintf(line, sizeof line, "0004F2%06X,Phone %d,%d,%d,pw%d\n", i, i, 20000 + i,
                      20000 + i, i);
        list += line;
    }
    return list;
}

// A standard file of about 4 KB with one ph1Realm1Active line.
inline std::string StandardFile4K() {
    std::string tpl = "[line1]\nph1Realm1Active=1\n";
    for (int i = 0; tpl.size() < 4096 - 48; ++i)
        tpl += "setting" + std::to_string(i) + "=a value of the standard file\n";
    return tpl;
}

} // namespace cadrelo::testsupport
