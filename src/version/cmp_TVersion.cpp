/*
 * Keeps a TVersionInfo filled for one file, language and character set. The constructor and each
 * setter reread at once, so the strings follow the current settings. One shared instance is made
 * on first use and belongs to the application object.
 */
#include "version/cmp_TVersion.hpp"

#include "util/application.hpp"
#include "platform/process_path.hpp"
#include "version/version_info_reader.hpp"
#include "version/own_version_library.hpp"

namespace qarv {
namespace {

// Does not own its target; the destructor clears it, so a later SharedVersionResource call makes a
// new instance instead of using a dead one.
TVersionResource* gSharedVersionResource = nullptr;

const std::string& OwnFilePath() {
    static const std::string path = platform::ProgramFilePath();
    return path;
}

}  // namespace

TVersionResource::TVersionResource(TComponent* owner)
    : TComponent(owner),
      FStoreFileName(false),
      FFileName(OwnFilePath()),
      FLanguage(TLanguage::lnUSEnglish),
      FCharacterSet(TCharacterSet::csMultilingual),
      FVersionInfo(std::make_unique<TVersionInfo>()) {
    ReadVersionInfo();
}

TVersionResource::~TVersionResource() {
    if (gSharedVersionResource == this) gSharedVersionResource = nullptr;
}

void TVersionResource::SetFileName(std::string value) {
    FFileName = std::move(value);
    // Set only when the name differs from the program's own path, which is the constructor's
    // default.
    FStoreFileName = FFileName != OwnFilePath();
    ReadVersionInfo();
}

void TVersionResource::SetLanguage(TLanguage value) {
    FLanguage = value;
    ReadVersionInfo();
}

void TVersionResource::SetCharacterSet(TCharacterSet value) {
    FCharacterSet = value;
    ReadVersionInfo();
}

void TVersionResource::ReadVersionInfo() {
    // The qarv:: prefix is needed because the member of the same name hides the free function.
    qarv::ReadVersionInfo(DefaultVersionLibrary(), FFileName, FLanguage, FCharacterSet, *FVersionInfo);
}

void TVersionResource::ClearVersionInfo() { qarv::ClearVersionInfo(*FVersionInfo); }

void TVersionResource::FillVersionInfo(std::span<std::uint8_t> block) {
    // Reads from the given block instead of FFileName, into the same strings; a later setter runs
    // the file reader on them again.
    qarv::FillVersionInfo(DefaultVersionLibrary(), block, FLanguage, FCharacterSet, *FVersionInfo);
}

void InitVersionUnit() {
    if (!gSharedVersionResource) gSharedVersionResource = &Application().Own(std::make_unique<TVersionResource>());
}

TVersionResource& SharedVersionResource() {
    InitVersionUnit();
    return *gSharedVersionResource;
}

}  // namespace qarv
