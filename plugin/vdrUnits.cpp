/*
 * Walks one table of paired functions forward to set the units up and backward to tear them down,
 * with a single flag telling which walk is due.
 */
#include "plugin/vdrUnits.h"

#include "db/vdrDB_ADOTopic.h"
#include "db/vdrDB_IBTopic.h"
#include "engine/vdrEngine.h"
#include "plugin/pgnVindra.h"
#include "host/vdrPGNCallback.h"
#include "support/uLog.h"
#include "topics/vdrHTMLTopic.h"
#include "topics/vdrRTFTopic.h"
#include "support/uTranslatorStrings.h"
#include "support/uTranslatorWorks.h"
#include "windows/vdrClientSite.h"
#include "windows/vdrMainWnd.h"

namespace vindra {
namespace {
// Changes only after a walk has finished, so UnitsLoaded() still gives false inside an initializer
// and true inside a finalizer.
bool g_loaded = false;
}

// Built on the first call, then shared. A new unit belongs after those its initializer needs.
const std::vector<UnitEntry>& Units() {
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
      {"vdrDB_IB", vdrDB_IB::Initialize, vdrDB_IB::Finalize},
      {"vdrDB_ADO", vdrDB_ADO::Initialize, vdrDB_ADO::Finalize},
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
  // Runs from vdrDB_ADO back to uLog, so a unit being finalized can still use those listed before
  // it.
  for (auto it = units.rbegin(); it != units.rend(); ++it) it->finalize();
  g_loaded = false;
}

bool UnitsLoaded() { return g_loaded; }

}  // namespace vindra
