#include "db/vdrDB_IBTopic.h"

#include "base/AnsiText.h"
#include "db/vdrDBUnits.h"

namespace vindra {

tIBSearchTopic::~tIBSearchTopic() {
  // The search stops before the module goes; a fill left running keeps its own reference.
  EndSearch();
  FDM.reset();
}

std::string tIBSearchTopic::GetDatabaseName() { return IBDatabaseName(Connection()); }
std::string tIBSearchTopic::GetConnectionParams() { return IBConnectionParams(Connection()); }

IDataAccess* tIBSearchTopic::getDataModule() {
  if (!FDM) FDM = std::make_shared<TIBData>();
  return FDM.get();
}

std::shared_ptr<IDataAccess> tIBSearchTopic::SharedDataModule() {
  getDataModule();
  return FDM;
}

namespace vdrDB_IB {
void Initialize() { RegisterTopicKind("IB", CreateTopicOf<tIBSearchTopic>); }
void Finalize() { WaitForSearchWorkers(); }
}  // namespace vdrDB_IB

}  // namespace vindra
