#pragma once
// The operating-system services a loader run uses, behind one interface so
// that the run sequence can be exercised against a fake system.
#include <optional>
#include <string>

#include "platform/process_start.hpp"

namespace qarv {

class TLoaderPlatform {
public:
    virtual ~TLoaderPlatform() = default;

    [[nodiscard]] virtual std::string CurrentDirectory() = 0;
    // A new private folder, with a trailing delimiter; none on failure.
    [[nodiscard]] virtual std::optional<std::string> CreateTemporaryPath() = 0;
    [[nodiscard]] virtual bool FileExists(const std::string& path) = 0;
    // The loader's own program file; empty when the system cannot tell.
    [[nodiscard]] virtual std::string ProgramFilePath() = 0;
    [[nodiscard]] virtual platform::TStartResult StartProgram(const platform::TProgramStart& start) = 0;
    [[nodiscard]] virtual platform::TStartResult StartProgramElevated(const platform::TProgramStart& start) = 0;
};

// The real services of src/platform.
class TSystemLoaderPlatform final : public TLoaderPlatform {
public:
    std::string CurrentDirectory() override;
    std::optional<std::string> CreateTemporaryPath() override;
    bool FileExists(const std::string& path) override;
    std::string ProgramFilePath() override;
    platform::TStartResult StartProgram(const platform::TProgramStart& start) override;
    platform::TStartResult StartProgramElevated(const platform::TProgramStart& start) override;
};

}  // namespace qarv
