#include "version/cmp_TVersion.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/application.hpp"
#include "platform/little_endian.hpp"
#include "platform/process_path.hpp"
#include "platform/version_library.hpp"
#include "version/version_texts.hpp"

namespace qarv {
namespace {

TVersionResource* gSharedVersionResource = nullptr;

const std::string& OwnFilePath() {
    static const std::string path = platform::ProgramFilePath();
    return path;
}

// The fixed information (VS_FIXEDFILEINFO): 13 little-endian 32-bit fields,
// starting with a signature.
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::size_t kFixedInfoSize = 52;
constexpr std::size_t kFileVersionMS = 8;
constexpr std::size_t kFileVersionLS = 12;
constexpr std::size_t kProductVersionMS = 16;
constexpr std::size_t kProductVersionLS = 20;
constexpr std::size_t kFileOS = 32;
constexpr std::size_t kFileType = 36;
constexpr std::size_t kFileSubtype = 40;

// Where the version library's answer lies in `block`: the bytes from it to
// the block's end; nothing when it lies elsewhere.
std::optional<std::span<const std::uint8_t>> InsideBlock(std::span<std::uint8_t> block, const void* value) {
    const auto* p = static_cast<const std::uint8_t*>(value);
    // Compared as addresses, since the pointer may belong to another object.
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const auto begin = reinterpret_cast<std::uintptr_t>(block.data());
    if (address < begin || address >= begin + block.size()) return std::nullopt;
    return std::span<const std::uint8_t>(block.subspan(address - begin));
}

std::string DottedVersion(std::uint32_t mostSignificant, std::uint32_t leastSignificant) {
    return std::to_string(mostSignificant >> 16) + '.' + std::to_string(mostSignificant & 0xFFFF) + '.' +
           std::to_string(leastSignificant >> 16) + '.' + std::to_string(leastSignificant & 0xFFFF);
}

struct StringTableKey {
    std::string_view Key;
    std::string TVersionInfo::*Member;
};

// The file-version entry is not among them: FileVersion is always the fixed one.
constexpr std::array<StringTableKey, 11> kStringTableKeys{{
    {"Comments", &TVersionInfo::Comment},
    {"CompanyName", &TVersionInfo::CompanyName},
    {"FileDescription", &TVersionInfo::FileDescription},
    {"InternalName", &TVersionInfo::InternalName},
    {"LegalCopyright", &TVersionInfo::LegalCopyright},
    {"LegalTradeMarks", &TVersionInfo::LegalTradeMarks},
    {"OriginalFileName", &TVersionInfo::OriginalFileName},
    {"PrivateBuild", &TVersionInfo::PrivateBuild},
    {"ProductName", &TVersionInfo::ProductName},
    {"ProductVersion", &TVersionInfo::ProductVersion},
    {"SpecialBuild", &TVersionInfo::SpecialBuild},
}};

std::string Hex4(std::uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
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
    ClearVersionInfo();
    std::uint32_t handle = 0;
    const std::uint32_t size = platform::GetFileVersionInfoSizeA(FFileName, handle);
    if (size == 0) return;
    std::vector<std::uint8_t> buffer(size);
    if (platform::GetFileVersionInfoA(FFileName, handle, size, buffer.data())) FillVersionInfo(buffer);
}

void TVersionResource::ClearVersionInfo() {
    TVersionInfo& info = *FVersionInfo;
    info.FileOS.clear();
    info.FileType.clear();
    info.FileSubType.clear();
    for (const auto& key : kStringTableKeys) (info.*key.Member).clear();
    info.FileVersion.clear();
}

void TVersionResource::FillVersionInfo(std::span<std::uint8_t> block) {
    const void* value = nullptr;
    std::uint32_t length = 0;
    if (!platform::VerQueryValueA(block.data(), "\\", value, length)) return;
    // Only a whole fixed information with its signature counts; the library
    // may answer "\" with whatever value the root node holds.
    const auto fixed = InsideBlock(block, value);
    if (!fixed || length < kFixedInfoSize || fixed->size() < kFixedInfoSize ||
        platform::Le32(fixed->data()) != kFixedInfoSignature)
        return;
    const auto field = [&](std::size_t offset) { return platform::Le32(fixed->data() + offset); };

    TVersionInfo& info = *FVersionInfo;
    info.FileVersion = DottedVersion(field(kFileVersionMS), field(kFileVersionLS));
    info.ProductVersion = DottedVersion(field(kProductVersionMS), field(kProductVersionLS));
    info.FileOS = FileOSText(field(kFileOS));
    info.FileType = FileTypeText(field(kFileType));
    info.FileSubType = FileSubTypeText(field(kFileType), field(kFileSubtype));

    // The identifier is looked up before the code page; either may raise.
    std::string prefix = "\\StringFileInfo\\" + Hex4(LanguageToId(FLanguage));
    prefix += Hex4(CharacterSetToCodePage(FCharacterSet)) + '\\';
    for (const auto& key : kStringTableKeys) {
        if (!platform::VerQueryValueA(block.data(), prefix + std::string(key.Key), value, length)) continue;
        const auto text = InsideBlock(block, value);
        if (!text) continue;
        const auto end = std::find(text->begin(), text->end(), std::uint8_t{0});
        info.*key.Member = std::string(text->begin(), end);
    }
}

void InitVersionUnit() {
    if (!gSharedVersionResource) gSharedVersionResource = &Application().Own(std::make_unique<TVersionResource>());
}

TVersionResource& SharedVersionResource() {
    InitVersionUnit();
    return *gSharedVersionResource;
}

}  // namespace qarv
