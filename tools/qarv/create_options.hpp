#pragma once
// The options of qarv create: what they hold, how they are declared, and
// how every value is checked before a source is read, so that a bad one is a
// usage error, never a failure found after minutes of packing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/code_pages.hpp"

namespace CLI {
class App;
class Option;
}

namespace qarv::tool {

// Where each member's stored version comes from.
enum class VersionSource { Resource, Given, None };

struct CreateOptions {
    std::string Output;
    std::string VolumeSize;
    std::string Installer;
    VersionSource Versions = VersionSource::Resource;
    std::string FileVersion;  // for VersionSource::Given
    bool NoFileVersion = false;
    bool Checksums = false;  // given for clarity only: checksums are the default
    bool NoChecksums = false;
    bool Quiet = false;
    int CodePage = kDefaultCodePage;
    bool Wait = false;
    bool KeepFolders = false;  // the loader and extract rebuild the stored folders
    std::string Sfx;  // a loader name or path: one self-extracting program
    std::string MediumLoader;      // --loader: a loader name or path, written beside the volumes
    std::string MediumLoaderName;  // --loader-name: its file name there (default setup.exe, or setup for Linux)
    std::string LoaderPath;        // the loader file of --sfx or --loader
    std::vector<std::uint8_t> LoaderImage;  // its program image
    // The product's identity in a Windows loader: by default the installer's version information.
    std::string VersionInfo;  // --version-info FILE
    bool NoVersionInfo = false;
    std::string Icon;
    std::vector<std::uint8_t> VersionResource;  // read from --version-info FILE
    std::vector<std::uint8_t> IconFile;
    std::optional<double> LatestDate;       // SOURCE_DATE_EPOCH as a file date
    std::vector<std::string> Paths;
};

// The options whose presence (not only their value) the checks need.
struct GivenCreateOptions {
    CLI::Option* FileVersion = nullptr;
    CLI::Option* VolumeSize = nullptr;
    CLI::Option* VersionInfo = nullptr;
    CLI::Option* Icon = nullptr;
};

// Declares create's options and arguments on `command`, to fill `options`.
[[nodiscard]] GivenCreateOptions AddCreateOptions(CLI::App& command, CreateOptions& options);
// Checks the values given and completes `options` from them (the loader's
// image, the identity files, SOURCE_DATE_EPOCH); CLI::ValidationError for a
// bad one.
void CheckCreateOptions(CreateOptions& options, const GivenCreateOptions& given);

// Plain bytes, or a number with K, M or G (binary multiples): 1440K, 650M.
[[nodiscard]] std::int64_t ParseVolumeSize(const std::string& text);

}  // namespace qarv::tool
