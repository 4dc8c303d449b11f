// The updater replaces the main program after an update and restarts it. Its steps are
// built with the self-update work; until then it ends at once, reporting nothing.
#ifdef _WIN32
int wmain()
#else
int main()
#endif
{
    return 0;
}
