#include "platform/free_memory.h"

// Any header of the C library tells whether it is GNU C's.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ts2 {

void GiveBackFreeMemory() {
#if defined(__GLIBC__)
  // Every arena, the reader threads' too, and the free pages inside them, not only at their top.
  malloc_trim(0);
#endif
}

}  // namespace ts2
