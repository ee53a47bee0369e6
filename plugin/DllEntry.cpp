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
namespace {
// Torn down before any state the units create during load: the runtime destroys statics in
// the reverse order of their construction, and this object is complete only after LoadUnits.
struct LibraryLifetime {
  LibraryLifetime() { vindra::LoadUnits(); }
  ~LibraryLifetime() { vindra::UnloadUnits(); }
} g_libraryLifetime;
}  // namespace
#endif
