// A module of another build of the program, for the loader's check: it says
// it was built from something else (or, without ZENTORA_BUILD_MARK, says
// nothing), and its entry points must never be called.
#include <cstdlib>

#ifdef ZENTORA_BUILD_MARK
extern "C" __attribute__((visibility("default"))) const char *zentoraModuleBuild()
{
    return ZENTORA_BUILD_MARK;
}
#endif

extern "C" __attribute__((visibility("default"))) int zentoraRunWindow(int, char **)
{
    std::abort();
}
