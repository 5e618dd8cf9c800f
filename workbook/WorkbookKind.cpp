/*
 * Turns a workbook kind into its name and back, the way back comparing against the first's own
 * results.
 */
#include "workbook/WorkbookKind.h"

namespace cadrelo {

const char* WorkbookKindName(TWorkbookKind kind) {
    return kind == TWorkbookKind::Xlsx ? "xlsx" : "ods";
}

bool WorkbookKindNamed(std::string_view name, TWorkbookKind& kind) {
    for (const TWorkbookKind each : WorkbookKinds)
        if (name == WorkbookKindName(each)) {
            kind = each;
            return true;
        }
    // `kind` is left as the caller had it.
    return false;
}

} // namespace cadrelo
