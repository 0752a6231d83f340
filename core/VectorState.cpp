#include "core/VectorState.h"

namespace vectorstate {

#if defined(__x86_64__) || defined(__i386__)

namespace {

__attribute__((target("avx"))) void zeroUpper() { __builtin_ia32_vzeroupper(); }

// The instruction exists only on processors with AVX; without AVX there is
// no upper state to clear.
const bool hasAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

}  // namespace

void clear() {
    if (hasAvx) zeroUpper();
}

#else

void clear() {}

#endif

}  // namespace vectorstate
