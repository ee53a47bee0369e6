/*
 * Makes the ADO data module on first use and hands out that one object as a plain pointer or a
 * shared reference. The connection string is put together again from the connection section on
 * each call.
 */
#include "db/vdrDB_ADOTopic.h"

#include <cstdint>

#include "db/vdrDBUnits.h"
#include "dbaccess/AdoConnectionString.h"
#include "support/uLog.h"

namespace vindra {

tADOSearchTopic::tADOSearchTopic(std::string name) : tDBSearchTopic(name) {
  LogMessage("tADOSearchTopic.Create: " + name);
}

tADOSearchTopic::~tADOSearchTopic() {
  LogMessage("tADOSearchTopic.Destroy IN");
  EndSearch();
  if (FDM) {
    LogMessage("tADOSearchTopic.Destroy 1");
    try {
      FDM.reset();
      LogMessage("tADOSearchTopic.Destroy 2");
    } catch (...) {
      // An exception leaving a destructor would end the program, so a failing release goes no
      // further than the log.
      LogMessage("tADOSearchTopic.Destroy 3");
    }
  }
  LogMessage("tADOSearchTopic.Destroy OUT");
}

std::string tADOSearchTopic::GetConnectionParams() { return ADOConnectionString(Connection()); }

tSqlDialect tADOSearchTopic::SqlDialect() { return SqlDialectOfConnectionString(GetConnectionParams()); }

IDataAccess* tADOSearchTopic::getDataModule() {
  if (!FDM) FDM = std::make_shared<TADOData>();
  LogMessage("getDataModule FDM=" + std::to_string(reinterpret_cast<std::uintptr_t>(FDM.get())));
  return FDM.get();
}

std::shared_ptr<IDataAccess> tADOSearchTopic::SharedDataModule() {
  // Called for its side effect: without it FDM would still be null before the first use.
  getDataModule();
  return FDM;
}

namespace vdrDB_ADO {
void Initialize() { RegisterTopicKind("ADO", CreateTopicOf<tADOSearchTopic>); }
void Finalize() { WaitForSearchWorkers(); }
}  // namespace vdrDB_ADO

}  // namespace vindra
