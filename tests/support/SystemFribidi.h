/*
 * Loads the system FriBidi library named for the platform, binds fribidi_log2vis and registers
 * itself as the visual-order source for its lifetime; loaded() tells whether the function was
 * bound. The destructor unregisters before freeing the library, so no caller is left holding a
 * function from an unloaded module.
 */
#pragma once
#include "app/LibraryLoader.h"
#include "presentation/RightToLeftText.h"

namespace polyglade::test
{
// The system's FriBidi, registered as the visual-order source while the object lives.
class SystemFribidi : public VisualOrderSource
{
public:
    SystemFribidi()
    {
#ifdef _WIN32
        module = loadLibraryQuietly({ "libfribidi-0.dll" });
#else
        module = loadLibraryQuietly({ "libfribidi.so.0" });
#endif
        function = bindFunctionAs<FribidiLog2Vis>(module, "fribidi_log2vis");
        setVisualOrderSource(this);
    }

    ~SystemFribidi() override
    {
        setVisualOrderSource(nullptr);
        freeLibrary(module);
    }

    bool loaded() const { return function != nullptr; }
    FribidiLog2Vis visualOrderFunction() const override { return function; }

private:
    ModuleHandle module = nullptr;
    FribidiLog2Vis function = nullptr;
};
}
