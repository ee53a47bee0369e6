#include "plugin/vdrUnits.h"

#include "engine/vdrEngine.h"
#include "plugin/pgnVindra.h"
#include "plugin/vdrPGNCallback.h"
#include "support/uLog.h"
#include "topics/vdrHTMLTopic.h"
#include "topics/vdrRTFTopic.h"
#include "support/uTranslatorStrings.h"
#include "support/uTranslatorWorks.h"
#include "windows/vdrClientSite.h"
#include "windows/vdrMainWnd.h"

namespace vindra {
namespace {
bool g_loaded = false;
}

const std::vector<UnitEntry>& Units() {
  // The database kinds "IB" and "ADO" register after "RTF" and "HTML".
  static const std::vector<UnitEntry> units = {
      {"uLog", uLog::Initialize, uLog::Finalize},
      {"vdrPGNCallback", vdrPGNCallback::Initialize, vdrPGNCallback::Finalize},
      {"vdrEngine", vdrEngine::Initialize, vdrEngine::Finalize},
      {"uTranslatorStrings", uTranslatorStrings::Initialize, uTranslatorStrings::Finalize},
      {"uTranslatorWorks", uTranslatorWorks::Initialize, uTranslatorWorks::Finalize},
      {"pgnVindra", pgnVindra::Initialize, pgnVindra::Finalize},
      {"vdrMainWnd", vdrMainWnd::Initialize, vdrMainWnd::Finalize},
      {"vdrClientSite", vdrClientSite::Initialize, vdrClientSite::Finalize},
      {"vdrRTFTopic", vdrRTFTopic::Initialize, vdrRTFTopic::Finalize},
      {"vdrHTMLTopic", vdrHTMLTopic::Initialize, vdrHTMLTopic::Finalize},
  };
  return units;
}

void LoadUnits() {
  if (g_loaded) return;
  for (const UnitEntry& unit : Units()) unit.initialize();
  g_loaded = true;
}

void UnloadUnits() {
  if (!g_loaded) return;
  const auto& units = Units();
  for (auto it = units.rbegin(); it != units.rend(); ++it) it->finalize();
  g_loaded = false;
}

bool UnitsLoaded() { return g_loaded; }

}  // namespace vindra
