// The readers never load a library; the platform half of the library loader (which would
// bring in the GUI modules for its message box) is replaced by a fake that loads nothing.
#include "app/LibraryLoader.h"

namespace polyglade::detail
{
ModuleHandle platformLoadLibrary(const juce::String&)
{
    return nullptr;
}
void* platformBindFunction(ModuleHandle, const char*)
{
    return nullptr;
}
void platformFreeLibrary(ModuleHandle) {}
void platformShowPlainMessage(const juce::String&) {}
}
