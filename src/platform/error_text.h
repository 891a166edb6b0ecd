#pragma once

#include <string>

namespace ts2 {

// Returns the text of errno value err, as strerror gives it.
std::string ErrorText(int err);

}  // namespace ts2
