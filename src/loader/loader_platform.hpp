#pragma once
// The operating-system services a loader run uses, behind one interface so
// that the run sequence can be exercised against a fake system.
#include <optional>
#include <string>

#include "platform/process_start.hpp"

namespace qarv {

class LoaderPlatform {
public:
    virtual ~LoaderPlatform() = default;

    [[nodiscard]] virtual std::string CurrentDirectory() = 0;
    // A new private folder, with a trailing delimiter; none on failure.
    [[nodiscard]] virtual std::optional<std::string> CreateTemporaryPath() = 0;
    [[nodiscard]] virtual bool FileExists(const std::string& path) = 0;
    // The loader's own program file; empty when the system cannot tell.
    [[nodiscard]] virtual std::string ProgramFilePath() = 0;
    [[nodiscard]] virtual platform::StartResult StartProgram(const platform::ProgramStart& start) = 0;
    [[nodiscard]] virtual platform::StartResult StartProgramElevated(const platform::ProgramStart& start) = 0;
};

// The real services of src/platform.
class SystemLoaderPlatform final : public LoaderPlatform {
public:
    std::string CurrentDirectory() override;
    std::optional<std::string> CreateTemporaryPath() override;
    bool FileExists(const std::string& path) override;
    std::string ProgramFilePath() override;
    platform::StartResult StartProgram(const platform::ProgramStart& start) override;
    platform::StartResult StartProgramElevated(const platform::ProgramStart& start) override;
};

}  // namespace qarv
