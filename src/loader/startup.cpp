#include "loader/startup.hpp"

#include <string>

#include "loader/mainform_LoadProgram.hpp"

namespace qarv {

void StartApplication(TApplication& app) {
    SetApplication(&app);
    // TODO(version branch): create SharedVersionResource here.
    app.Title = std::string(kApplicationTitle);
}

}  // namespace qarv
