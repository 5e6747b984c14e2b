#pragma once
// Program start-up shared by every view, in its fixed order: the view's
// application object becomes the process's, the version unit creates the
// shared version resource (owned by that object), the title is set. The view
// then creates its window.
#include "util/application.hpp"

namespace qarv {

void StartApplication(TApplication& app);

}  // namespace qarv
