#pragma once
// The "IB" topic kind: a database topic on an InterBase/Firebird database, reached through
// its own TIBData. The connection section's Database line names the database; its other lines
// are the client's connection parameters.
#include <memory>

#include "db/vdrDB_IB.h"
#include "db/vdrDBTopic.h"

namespace vindra {

class tIBSearchTopic : public tDBSearchTopic {
 public:
  using tDBSearchTopic::tDBSearchTopic;
  ~tIBSearchTopic() override;

  std::string GetDatabaseName() override;
  // The connection lines but the first Database line, as comma text.
  std::string GetConnectionParams() override;
  IDataAccess* getDataModule() override;
  bool TypesLiteralParameters() const override { return true; }

 protected:
  std::shared_ptr<IDataAccess> SharedDataModule() override;

 private:
  std::shared_ptr<TIBData> FDM;
};

namespace vdrDB_IB {
void Initialize();
void Finalize();
}  // namespace vdrDB_IB

}  // namespace vindra
