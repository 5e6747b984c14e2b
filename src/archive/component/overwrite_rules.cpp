#include "archive/component/overwrite_rules.hpp"

#include "archive/format/EQK.hpp"
#include "archive/component/version_rules.hpp"
#include "platform/TFileStream.hpp"
#include "util/Exception.hpp"
#include "util/dates.hpp"

namespace qarv {
namespace {

// The existing file's date, at the two-second resolution it is stored
// with, against the stored date: only a strictly older file is replaced.
bool ExistingIsOlder(const std::string& targetPath, const TFileHeaderRec& record) {
    std::optional<std::uint32_t> packed;
    try {
        packed = platform::TFileStream(targetPath, platform::FileMode::OpenReadShared).LastWriteDosDateTime();
    } catch (const platform::EFOpenError& e) {
        throw EQKCouldNotReadFileDate(targetPath, e.Reason);
    }
    // A date outside the DOS range has no form to compare with.
    if (!packed) throw EConvertError(kInvalidDateEncode);
    return DosDateTimeToDateTime(*packed) < record.FileDate();
}

}  // namespace

bool ShouldReplaceExisting(TOverwriteType rule, const std::string& targetPath, const TFileHeaderRec& record) {
    switch (rule) {
        case owAlways: return true;
        case owNever: return false;
        case owDate: return ExistingIsOlder(targetPath, record);
        case owVersion: return CompareVersionStrings(record.FileVersion(), ExistingFileVersion(targetPath)) == 1;
        case owVersionDate:
            switch (CompareVersionStrings(record.FileVersion(), ExistingFileVersion(targetPath))) {
                case 1: return true;
                case 2: return false;
                default: return ExistingIsOlder(targetPath, record);
            }
    }
    throw Exception("Overwrite flag is not in [owNever,owAlways,owVersion,owDate,owVersionDate]");
}

}  // namespace qarv
