#pragma once
// What a medium asks of the loader beyond the classic run, and the code page
// its names are stored in.
//
// Where they are stored: in the NextHeader link of the last directory
// record. Readers never follow that link, and the format leaves its value to
// the writer; our writer used to put 0 there, and a writer that puts a link
// there names an offset near the directory at the start of volume 1. The
// options word starts with the byte 'Q' (0x51) in its high byte, a value no
// such link can have (offsets from 0x51000000 on), so an archive without
// options never reads as having some:
//
//   bits 24..31  0x51, the marker
//   bits 16..23  flags: bit 0 = the loader waits for the installer,
//                bit 1 = members keep their stored folders
//   bits  0..15  the ANSI code page of the stored names; 0: not recorded
#include <cstdint>
#include <optional>

#include "archive/format/cmp_TFileHeaders.hpp"

namespace qarv {

struct MediumOptions {
    // The Windows loader waits for the installer, ends with its exit code
    // and removes its folder (the Linux loader always does).
    bool WaitForInstaller = false;
    // The code page the names are stored in; 0 when the medium does not say.
    int CodePage = 0;
    // Each member is written below the extraction folder under its whole
    // stored path (stored_path.hpp), not under its last part alone.
    bool KeepFolders = false;

    friend bool operator==(const MediumOptions&, const MediumOptions&) = default;
};

// The link value that records `options`; 0 (the classic last link) when
// there is nothing to record.
[[nodiscard]] std::int32_t EncodeMediumOptions(const MediumOptions& options) noexcept;
// The options a last link records; none when it is a classic link.
[[nodiscard]] std::optional<MediumOptions> DecodeMediumOptions(std::int32_t lastLink) noexcept;
// The options of a read directory (none recorded: the defaults).
[[nodiscard]] MediumOptions ReadMediumOptions(const TFileHeaders& headers);

}  // namespace qarv
