#pragma once
// Raised when a medium is not the one its loader was made with: a volume
// missing, of another size or content, one too many, or a single-file
// setup's archive cut or changed. It names the file and tells the remedy.
#include <string>

#include "util/Exception.hpp"

namespace qarv {

class EMediumMismatch : public Exception {
public:
    using Exception::Exception;
};

}  // namespace qarv
