#pragma once
// The product's identity as resources of a Windows program: the version
// information and the icon that `qarv create --sfx` gives the loader.
#include <cstdint>
#include <span>
#include <vector>

#include "image/resource_tree.hpp"

namespace qarv {

// Puts the version information `versionResource` (a whole VS_VERSIONINFO, as
// ReadPeVersionResource gives it) in place of the tree's own, under name 1
// and the language of the one it replaces (neutral when there was none).
void SetVersionResource(ResourceTree& tree, std::vector<std::uint8_t> versionResource);

// The images of an .ico file as icon resources: every image of the file,
// under the name and language of the tree's first icon group (1 when it has
// none), numbered on from the tree's highest icon. False, leaving the tree as
// it was, when `ico` is not an icon file or its images cannot be numbered
// below 65536.
[[nodiscard]] bool SetIcon(ResourceTree& tree, std::span<const std::uint8_t> ico);
// Whether `ico` is an icon file: its directory, then images that each lie
// inside the file behind the directory and together are no larger than the
// file (images of a real icon file do not share bytes; a directory whose
// entries all name one image would be copied once per entry).
[[nodiscard]] bool IsIconFile(std::span<const std::uint8_t> ico);

}  // namespace qarv
