/*
 * Passes fills, lookups, searches and stops to one tStatementRun held by value, so ForceClose and
 * GetLastDuration act on the same object that ran the statements. A concrete module passes its
 * rules to the protected constructor.
 */
#pragma once
// What every data module does the same way: each call of the data-access interface goes to
// the module's statement run, which follows the module's rules.
#include <string>

#include "db/vdrDataAccess.h"
#include "db/vdrStatementRun.h"

namespace vindra {

class tDataModule : public IDataAccess {
 public:
  tDataModule(const tDataModule&) = delete;
  tDataModule& operator=(const tDataModule&) = delete;

  // Empty by default, so the pair of calls made by tWorkScope has no effect unless a derived
  // module overrides them.
  void BeginWork() override {}
  void EndWork() override {}
  int GetLastDuration() override { return FRun.LastDuration(); }
  int FillDataSet(const std::string& databaseName, const std::string& connectionParams, const std::string& sql,
                  const std::string& paramValues, tDataSet* target) override {
    return FRun.FillDataSet(databaseName, connectionParams, sql, paramValues, target);
  }
  using IDataAccess::FillLookupList;
  // The using declaration keeps the shorter overload, without paramValues, callable on this class;
  // this override would otherwise hide it.
  int FillLookupList(const std::string& databaseName, const std::string& connectionParams, const std::string& sql,
                     const std::string& paramValues, TextList* list) override {
    return FRun.FillLookupList(databaseName, connectionParams, sql, paramValues, list);
  }
  std::string GetErrorText(int code) override { return DataAccessErrorText(code); }
  void ForceClose() override { FRun.ForceClose(); }
  tSearchOutcome Search(const tSearchRequest& request, tSearchControl& control, tDataSet& target) override {
    return FRun.Search(request, control, target);
  }
  tSearchOutcome LookUp(const tSearchRequest& request, std::size_t maxItems, tSearchControl& control,
                        TextList& list) override {
    return FRun.LookUp(request, maxItems, control, list);
  }

 protected:
  // The run is given *this before FRun and the derived class are complete, so its constructor must
  // not call back into the module.
  explicit tDataModule(const tModuleRules& rules) : FRun(*this, rules) {}

 private:
  tStatementRun FRun;
};

}  // namespace vindra
