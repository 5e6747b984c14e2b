#pragma once
// Whether a file that already exists at the target is replaced.
#include <string>

#include "archive/format/TFileHeaderRec.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"

namespace qarv {

// Decides for an existing target at `targetPath` under `rule`, from the
// member's record. owDate and the date fallback of owVersionDate raise
// EQKCouldNotReadFileDate when the existing file cannot be opened, and
// EConvertError ("Invalid argument to date encode") when its date has no DOS
// form; a value outside the enumeration raises Exception.
[[nodiscard]] bool ShouldReplaceExisting(TOverwriteType rule, const std::string& targetPath,
                                         const TFileHeaderRec& record);

}  // namespace qarv
