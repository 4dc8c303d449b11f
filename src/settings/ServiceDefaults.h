#pragma once

namespace polyglade
{
// Where the program's services are found unless the settings file says otherwise
// (keys "TranslationServiceHost", "DictionaryServiceHost", "UpdateServerHost", "ServiceKey",
// "HomePageAddress", "ProductWebSiteAddress", "SupportMailAddress"). Hosts are "host:port".
inline constexpr const char* defaultTranslationServiceHost = "127.0.0.1:8765";
inline constexpr const char* defaultDictionaryServiceHost = "127.0.0.1:8765";
inline constexpr const char* defaultUpdateServerHost = "127.0.0.1:8765";
inline constexpr const char* defaultServiceKey =
    "k8DnJ0e2DWB1sCjYJZTBj9t3PdViLGWEPjrrJ6jt-5hJVGahCB-ojrmu_0PX_GfKJJ6Tbi-_ypLNXYaSdjhV3_";
inline constexpr const char* defaultHomePageAddress = "http://127.0.0.1:8765/";
inline constexpr const char* defaultProductWebSiteAddress = "http://127.0.0.1:8765/";
// Mail to the local user's mailbox until a deployment names its support address.
inline constexpr const char* defaultSupportMailAddress = "polyglade@localhost";
}
