#pragma once
// Failures of the archive writer: input the format cannot hold, and files
// that cannot be read or written.
#include "util/Exception.hpp"

namespace qarv {

class EArchiveWriter : public Exception {
public:
    using Exception::Exception;
};

}  // namespace qarv
