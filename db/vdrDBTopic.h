#pragma once
// Database topics: a topic section whose kind reaches a database through a data module of its
// own. The topic reads its section and connection section, builds the parameter lists of its
// search form, runs lookups and searches, and opens a chain of dependent topics, each on its
// own page of the database view.
//
// Searches run on a worker thread (tSearchRun): the user-interface thread stays free, the
// rows show in the grid as they come, the form accepts only Escape and the reading of the grid
// meanwhile, and the result step runs back on the user-interface thread. Lookups run the same
// way (tLookupRun), owned by the form's parameter panel.
// Everything else here runs on the user-interface thread.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "base/TextList.h"
#include "db/vdrDataAccess.h"
#include "dbaccess/SqlScanner.h"
#include "description/DBTopicDescription.h"
#include "engine/vdrEngine.h"
#include "search/vdrSearchFormOwner.h"

namespace vindra {

class TMainVdrWindow;
class TViewDBWindow;
class TfrmDBSubTopic;
class tSearchRun;

// A chain of dependent topics deeper than this is not opened further (a section may drill
// into itself, and with AutorunDep a one-record result would otherwise open pages forever).
inline constexpr int kMaxTopicChainDepth = 32;

class tDBSearchTopic : public tCustomTopic, public ISearchFormOwner {
 public:
  explicit tDBSearchTopic(std::string name);
  ~tDBSearchTopic() override;

  std::string GetTitle() override;
  std::int32_t Show(tVindraEngine& engine, const std::string& param) override;
  void Close(tCloseReason reason) override;

  // --- The description (read-only views of the section and the connection section).
  virtual std::string GetDatabaseName() { return {}; }
  virtual std::string GetConnectionParams() { return {}; }
  virtual std::string GetFilterOn();
  // Comma text of FieldName="Title " items from View1, View2, ... up to the first gap.
  virtual std::string GetViewFields();
  // SQL1, SQL2, ... up to the first empty one, each followed by CR LF.
  virtual std::string GetSQLText();
  virtual std::string GetDependency();
  virtual bool IsAutorun();
  virtual bool IsAutorunDep();
  std::string GetDependencyParams();
  // Reads the section, then applies the overrides (comma text of key=value items).
  virtual void LoadDescription(tVindraEngine& engine, const std::string& overrides);
  virtual void LoadConnection(tVindraEngine& engine, const std::string& section);

  // The topic's data module, made on first use by the kind; null for a kind without one.
  virtual IDataAccess* getDataModule() { return nullptr; }

  // --- Parameters and lookups.
  // Builds the description list and the initial values and hands them to the form's
  // parameter panel, which starts the lookups read when the form opens. Always true.
  virtual bool BuildParameterLists(TfrmDBSubTopic& form);
  // Starts a lookup statement on a worker thread, as a search runs, its list bounded by the
  // section's LookupLimit; null without a data module or a thread. `paramValues` (comma text
  // of name=value items) gives the statement's named parameters their values, bound as data:
  // a dependent lookup's values never become part of its statement. A failure is logged with
  // the module's text.
  std::unique_ptr<tRunningLookup> StartLookup(const std::string& sql, const std::string& paramValues,
                                              tLookupDone onDone) override;
  // Whether a parameter that stands for a quoted literal in a lookup must be written with the
  // literal's type: a server that types a parameter by its context (Firebird) would give the
  // one in "? = ''" no room for a character.
  bool TypesLiteralParameters() const override { return false; }
  // How the database of its connection reads a statement (quotes, comments: SqlScanner.h).
  tSqlDialect SqlDialect() override { return tSqlDialect::Standard; }

  // --- The search.
  // The statement with its optional lines resolved for the values (comma text).
  static std::string PrepareSQL(const std::string& statement, const std::string& values);
  // Starts a search with the values: false without a data module (nothing shown), else true;
  // the result step follows on the user-interface thread when the fill ends.
  bool ProcessInputValues(const std::string& values);
  // The result step: the status line of the outcome, and for rows the result view, the focus
  // on the grid and the dependent topic of a one-record result when AutorunDep asks for it.
  virtual void ShowSearchResult(TfrmDBSubTopic& form, const tSearchOutcome& outcome, int elapsedMs);
  bool SearchRunning() const;
  // Stops a running search at once: its run state is stopped, the form shows that it was
  // (msgQueryAborted) and keeps the rows that came, with their count, as the result; whatever
  // the search still delivers is dropped.
  void CancelSearch();

  // --- The chain.
  bool OpenDependentTopic(const std::string& overrides);
  tDBSearchTopic* ParentTopic() const { return FParentTopic; }
  tDBSearchTopic* DependentTopic() const { return FDependentTopic.get(); }
  TfrmDBSubTopic* SearchForm() const;
  TViewDBWindow* View() const;
  TMainVdrWindow* MainWindow() const;
  const tDBTopicDescription& Description() const { return FDescription; }
  const tSection& Connection() const { return FConnection; }
  const TextList& ParamValues() const { return FParamValues; }

 protected:
  // The data module shared with a running search, which keeps it alive when the topic goes
  // first; made on first use like getDataModule.
  virtual std::shared_ptr<IDataAccess> SharedDataModule() { return nullptr; }
  // Stops a running search and waits a moment for it; kinds call it before they let go of
  // their data module.
  void EndSearch();

 private:
  // What the search form asks of its topic.
  void RunSearch(const std::string& values) override { ProcessInputValues(values); }
  void StopSearch() override { CancelSearch(); }
  void CloseTopic() override { Close(closeHide); }
  // Hands down the row's columns that DependencyParams names to the dependent topic's fields.
  bool RowChosen(const tDataSet& result) override;
  void LogRecord(const std::string& text) override { Log(text); }

  class tScreen;
  // Rows of the running search, a block while it fetches or the last ones at its end.
  void ShowArrivingRows(tDataSet& rows);
  void FinishSearch(const tSearchOutcome& outcome, std::int64_t elapsedMs);
  int ChainDepth() const;
  // Closes the dependent topic, if any, and lets it go.
  void CloseDependentTopic();
  // Inside a catch while tearing down: a failure there must not stop the rest, and is logged.
  void LogTeardownFailure(const std::string& step);
  void RemovePage();

  TextList FParamValues;
  tDBTopicDescription FDescription;
  // The keys the overrides gave a value (upper-cased): values handed down from a row, which are
  // data and never macros.
  std::set<std::string> FHandedDownKeys;
  tSection FConnection;
  tVindraEngine* FEngine = nullptr;
  tDBSearchTopic* FParentTopic = nullptr;
  std::unique_ptr<tDBSearchTopic> FDependentTopic;
  // The main window, the view and the search form, held weakly: any of them may be
  // destroyed before the topic (at engine shutdown the windows may go first).
  std::unique_ptr<tScreen> FWindows;
  std::unique_ptr<tSearchRun> FSearch;
};

}  // namespace vindra
