/*
 * Prepares the application object that a view needs before creating its window.
 */
#include "loader/startup.hpp"

#include <string>

#include "loader/mainform_LoadProgram.hpp"
#include "version/cmp_TVersion.hpp"

namespace qarv {

void StartApplication(TApplication& app) {
    SetApplication(&app);
    // Follows SetApplication because that application owns the resource created here.
    InitVersionUnit();
    app.Title = std::string(kApplicationTitle);
}

}  // namespace qarv
