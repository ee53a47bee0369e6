// Library load and unload: the units are set up and torn down in their fixed order.
#include "base/Paths.h"
#include "plugin/vdrUnits.h"

#ifdef _WIN32
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(instance);
      vindra::SetOwnModuleHandle(instance);
      vindra::LoadUnits();
      break;
    case DLL_PROCESS_DETACH:
      vindra::UnloadUnits();
      break;
  }
  return TRUE;
}
#else
__attribute__((constructor)) static void OnLibraryLoad() { vindra::LoadUnits(); }
__attribute__((destructor)) static void OnLibraryUnload() { vindra::UnloadUnits(); }
#endif
