#pragma once
// The "ADO" topic kind: a database topic on a data source named by an ADO connection string,
// reached through its own TADOData. Every line of the connection section is one part of the
// connection string.
#include <memory>

#include "db/vdrDB_ADO.h"
#include "db/vdrDBTopic.h"

namespace vindra {

class tADOSearchTopic : public tDBSearchTopic {
 public:
  explicit tADOSearchTopic(std::string name);
  ~tADOSearchTopic() override;

  // The lines of the connection section joined by ";", none added after a line that ends in one.
  std::string GetConnectionParams() override;
  // The dialect that the connection string tells (SqlDialectOfConnectionString).
  tSqlDialect SqlDialect() override;
  IDataAccess* getDataModule() override;

 protected:
  std::shared_ptr<IDataAccess> SharedDataModule() override;

 private:
  std::shared_ptr<TADOData> FDM;
};

namespace vdrDB_ADO {
void Initialize();
void Finalize();
}  // namespace vdrDB_ADO

}  // namespace vindra
