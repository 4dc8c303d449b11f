// The updater: started by the main program with four arguments (the program's process id,
// the new program's path, the program's path, and the hook library's path or
// "JUST_RESTART"), it waits for the program to end, puts the new program in its place
// unless only a restart is asked for, and starts the program again. It shows and prints
// nothing and always ends with exit code 0.
#include "UpdaterArguments.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
#else
int main(int argc, char** argv)
#endif
{
    std::vector<updater::NativeString> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return updater::runUpdater(arguments);
}
