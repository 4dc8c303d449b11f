/*
 * Loads shared libraries with dlopen, binds their functions with dlsym and frees them with
 * dlclose. Plain messages go to a JUCE message box when a message manager and a primary display
 * exist, otherwise to standard error.
 */
#include "app/LibraryLoader.h"
#include <dlfcn.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace polyglade::detail
{
ModuleHandle platformLoadLibrary(const juce::String& pathOrName)
{
    // RTLD_NOW resolves every symbol at load time, so unresolved ones make the load fail here.
    return dlopen(pathOrName.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
}

void* platformBindFunction(ModuleHandle module, const char* name)
{
    return dlsym(module, name);
}

void platformFreeLibrary(ModuleHandle module)
{
    dlclose(module);
}

void platformShowPlainMessage(const juce::String& message)
{
    // The counterpart of a plain system message box: modal, no icon, one OK button.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        juce::NativeMessageBox::showMessageBox(juce::MessageBoxIconType::NoIcon, "Polyglade", message);
    else
        std::fprintf(stderr, "Polyglade: %s\n", message.toRawUTF8());
}
}
