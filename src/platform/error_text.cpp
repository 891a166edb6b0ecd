#include "platform/error_text.h"

#include <cstring>

namespace ts2 {

std::string ErrorText(int err) {
  char buffer[256];
  // GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(err, buffer, sizeof buffer);
  return text;
}

}  // namespace ts2
