#include "catalog/UserLanguage.h"
#include <windows.h>

namespace polyglade
{
int userInterfaceLanguagePrimaryId()
{
    return GetUserDefaultUILanguage() & 0x3FF;
}
}
