#pragma once
// Whether a file that already exists at the target is replaced.
#include <string>

#include "archive/TFileHeaderRec.hpp"
#include "archive/cmp_TQarvCompress.hpp"

namespace qarv {

// Decides for an existing target at `targetPath` under `rule`, from the
// member's record. owDate and the date fallback of owVersionDate raise
// EConvertError ("Invalid argument to date encode") when the existing file's
// date cannot be read; a value outside the enumeration raises Exception.
[[nodiscard]] bool ShouldReplaceExisting(TOverwriteType rule, const std::string& targetPath,
                                         const TFileHeaderRec& record);

}  // namespace qarv
