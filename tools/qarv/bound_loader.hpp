#pragma once
// The loader a medium of volumes was made with (`create --loader`): it lies
// beside volume 1 and records each volume's size and the digests of its
// blocks. `list` names it and reads through its check; `test` holds the
// volumes to its record before it decodes a member, and each block as it
// decodes.
#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive/component/medium_check.hpp"
#include "archive/medium/medium_manifest.hpp"

namespace qarv::tool {

struct BoundLoader {
    std::string Path;
    MediumManifest Manifest;
};

// What becomes of a program beside the volumes that, as their loader, would
// refuse them (its image cut, its record malformed): a ToolError naming it
// and why (test gives the loader's verdict), or a warning (list shows the rest).
enum class RefusingLoader : std::uint8_t { Fails, Warns };

// The programs in volume 1's folder that record a medium of volumes. A file
// of a loader's name that is no program at all (a user's script) is only
// named in a warning.
[[nodiscard]] std::vector<BoundLoader> FindBoundLoaders(const std::string& volume1Path, RefusingLoader refusing);

// The loader named by --loader: a ToolError when it records no medium of volumes.
[[nodiscard]] BoundLoader ReadBoundLoader(const std::string& path);

// Binds `archive` (its volume 1 named) to the check of `loader`'s record when
// that record checks each block as it is read, as the loader does: every
// byte then read, the directory first, is the one recorded. A record of
// whole parts leaves `archive` as it is (the medium is checked whole
// instead). The check holds the volumes open: keep it while `archive`
// reads. A ToolError naming the volume that does not belong.
[[nodiscard]] std::unique_ptr<MediumCheck> BindToLoader(TQarvCompress& archive, const BoundLoader& loader);

// Whether `archive`, as the component names it, is volume 1 of a medium
// (not a program that carries its archive).
[[nodiscard]] bool IsVolumeOne(const std::string& archive);

}  // namespace qarv::tool
