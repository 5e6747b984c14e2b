#pragma once
// TVersionResource reads the version resource of a Windows file and presents
// it as the fifteen strings of TVersionInfo: the fixed file and product
// versions, texts for the target system, the file type and subtype, and the
// entries of one language's string table. Every change of the file name, the
// language or the character set reads the file again at once.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "util/TComponent.hpp"
#include "version/TVersionInfo.hpp"
#include "version/version_tables.hpp"

namespace qarv {

class TVersionResource : public TComponent {
public:
    // Starts on the running program's own file, in US English, code page 1252,
    // and reads it.
    explicit TVersionResource(TComponent* owner = nullptr);
    ~TVersionResource() override;

    [[nodiscard]] const std::string& FileName() const noexcept { return FFileName; }
    // Reads the file's version information.
    void SetFileName(std::string value);
    [[nodiscard]] TLanguage Language() const noexcept { return FLanguage; }
    // Reads the file again, also when the value is unchanged.
    void SetLanguage(TLanguage value);
    [[nodiscard]] TCharacterSet CharacterSet() const noexcept { return FCharacterSet; }
    // Reads the file again, also when the value is unchanged.
    void SetCharacterSet(TCharacterSet value);

    [[nodiscard]] TVersionInfo& VersionInfo() noexcept { return *FVersionInfo; }
    [[nodiscard]] const TVersionInfo& VersionInfo() const noexcept { return *FVersionInfo; }

    // Whether FileName is worth saving with its owner: it differs, in any
    // byte, from the running program's own path.
    [[nodiscard]] bool StoreFileName() const noexcept { return FStoreFileName; }

    // Empties the strings and reads FileName's version information into them.
    // A missing file or one without (readable) version information leaves
    // them empty without an error.
    void ReadVersionInfo();
    void ClearVersionInfo();
    // Fills the strings from a block that the version library filled; the
    // library may write into it while it answers queries.
    void FillVersionInfo(std::span<std::uint8_t> block);

private:
    bool FStoreFileName;
    std::string FFileName;
    TLanguage FLanguage;
    TCharacterSet FCharacterSet;
    std::unique_ptr<TVersionInfo> FVersionInfo;
};

// The process's one TVersionResource, owned by the application object.
//
// InitVersionUnit creates it; call it first thing at program start, after the
// program's own application object is installed with SetApplication (the
// owner is whatever Application() answers at that moment), so that it reads
// the program's own file first. A static library keeps no unreferenced
// initialiser, which is why this is an explicit call. Calling it again does
// nothing. SharedVersionResource creates the instance on first use when
// InitVersionUnit was not called, and again should its owner have destroyed it.
void InitVersionUnit();
[[nodiscard]] TVersionResource& SharedVersionResource();

}  // namespace qarv
