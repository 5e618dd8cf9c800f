#pragma once

#include <string_view>

namespace cadrelo {

// The kinds of workbook read and written: each has one name, which is also its files' extension.
enum class TWorkbookKind {
    Xlsx, // Office Open XML
    Ods,  // OpenDocument
};

inline constexpr TWorkbookKind WorkbookKinds[] = {TWorkbookKind::Xlsx, TWorkbookKind::Ods};

// "xlsx", "ods".
const char* WorkbookKindName(TWorkbookKind kind);

// The kind named `name` exactly, in `kind`; false for any other name.
bool WorkbookKindNamed(std::string_view name, TWorkbookKind& kind);

} // namespace cadrelo
