#include "db/vdrDBTopic.h"

#include "base/AnsiText.h"
#include "base/Clock.h"
#include "base/CommaText.h"
#include "base/Failure.h"
#include "db/vdrDBView.h"
#include "db/vdrSearchRun.h"
#include "dbaccess/SqlParameters.h"
#include "search/vdrDBView_SubTopic.h"
#include "support/uLog.h"
#include "support/uTranslatorStrings.h"
#include "ui/Forms.h"
#include "windows/vdrMainWnd.h"

namespace vindra {

// What the topic shows on the screen. The windows may go before the topic does.
class tDBSearchTopic::tScreen {
 public:
  ui::ComponentRef<TMainVdrWindow> MainWindow;
  ui::ComponentRef<TViewDBWindow> View;
  ui::ComponentRef<TfrmDBSubTopic> SearchForm;
  // The busy pointer from the start of a search to its result.
  std::unique_ptr<ui::BusyCursor> Busy;
};

// --- tDBSearchTopic --------------------------------------------------------------------------

tDBSearchTopic::tDBSearchTopic(std::string name)
    : tCustomTopic(std::move(name)), FWindows(std::make_unique<tScreen>()) {}

tDBSearchTopic::~tDBSearchTopic() {
  EndSearch();
  CloseDependentTopic();
  // The view and the main window may be gone already (engine shutdown): then the page went
  // with the view and nothing is left to update.
  if (TViewDBWindow* view = FWindows->View.Get()) {
    try {
      view->RemoveTopicPage(*this);
      if (TMainVdrWindow* main = FWindows->MainWindow.Get()) main->SetStatusBarVisible(view->TopicPageCount() == 0);
    } catch (...) {
      LogTeardownFailure("Removing the topic's page");
    }
  }
}

std::string tDBSearchTopic::GetTitle() { return FDescription.Title.Value; }
std::string tDBSearchTopic::GetFilterOn() { return FDescription.FilterOn.Value; }
std::string tDBSearchTopic::GetDependency() { return FDescription.Dependency.Value; }
std::string tDBSearchTopic::GetDependencyParams() { return FDescription.DependencyParams.Value; }
bool tDBSearchTopic::IsAutorun() { return FDescription.SearchesWhenShown(); }
bool tDBSearchTopic::IsAutorunDep() { return FDescription.OpensASingleRecord(); }
std::string tDBSearchTopic::GetSQLText() { return FDescription.StatementText(); }
std::string tDBSearchTopic::GetViewFields() { return FDescription.ViewFieldsText(); }

void tDBSearchTopic::CloseDependentTopic() {
  if (!FDependentTopic) return;
  try {
    FDependentTopic->Close(closeRelease);  // it takes itself out of this link
  } catch (...) {
    // A failing dependent topic must not keep this one from going.
    LogTeardownFailure("Closing the dependent topic");
  }
  FDependentTopic.reset();
}

void tDBSearchTopic::LogTeardownFailure(const std::string& step) {
  Log(step + " failed: " + CurrentFailureMessage());
}

TfrmDBSubTopic* tDBSearchTopic::SearchForm() const { return FWindows->SearchForm.Get(); }
TViewDBWindow* tDBSearchTopic::View() const { return FWindows->View.Get(); }
TMainVdrWindow* tDBSearchTopic::MainWindow() const { return FWindows->MainWindow.Get(); }

void tDBSearchTopic::LoadDescription(tVindraEngine& engine, const std::string& overrides) {
  TextList lines;
  engine.ReadSection(Name(), &lines);
  FHandedDownKeys.clear();
  if (!overrides.empty()) {
    for (const std::string& item : SplitCommaText(overrides)) {
      const size_t eq = item.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
      lines.SetValue(key, value);
      if (value.empty()) FHandedDownKeys.erase(AnsiUpperCase(key));
      else FHandedDownKeys.insert(AnsiUpperCase(key));
    }
  }
  FDescription = ReadDBTopicDescription(SectionOfLines(Name(), lines));
  LoadConnection(engine, FDescription.Connect.Value);
}

void tDBSearchTopic::LoadConnection(tVindraEngine& engine, const std::string& section) {
  TextList lines;
  if (!section.empty()) engine.ReadSection(section, &lines);
  FConnection = SectionOfLines(section, lines);
}

// --- Parameters --------------------------------------------------------------------------------

bool tDBSearchTopic::BuildParameterLists(TfrmDBSubTopic& form) {
  // The form's copy: a lookup that runs now gives its parameter its rows as choices.
  std::vector<tParamDescription> params = FDescription.Params;
  for (tParamDescription& p : params) {
    const std::string& value = p.Value.Value;
    switch (p.Kind()) {
      case tParamKind::FixedChoices: FParamValues.SetValue(p.Name(), value); break;
      case tParamKind::Lookup:
        // The form reads the list beside its window: at once, or when a field it names is left.
        FParamValues.SetValue(p.Name(), value);
        break;
      case tParamKind::Plain:
        if (!p.Value.HasKey) break;
        FParamValues.SetValue(p.Name(), FHandedDownKeys.count(AnsiUpperCase(p.Name() + ".Value"))
                                            ? ReadHandedDownInitialValue(value)
                                            : ReadPlainInitialValue(value));
        break;
    }
  }
  if (!params.empty()) form.BuildParamPanel(params, &FParamValues);
  return true;
}

std::unique_ptr<tRunningLookup> tDBSearchTopic::StartLookup(const std::string& sql, const std::string& paramValues,
                                                            tLookupDone onDone) {
  std::shared_ptr<IDataAccess> module = SharedDataModule();
  if (!module) return nullptr;
  tSearchRequest request{GetDatabaseName(), GetConnectionParams(), sql, paramValues};
  // The form owns the lookup and drops it before its topic goes.
  auto done = [this, onDone = std::move(onDone)](const tSearchOutcome& outcome, TextList& items) {
    tLookupEnd end = tLookupEnd::Items;
    if (outcome.End == tSearchEnd::Cancelled) {
      end = tLookupEnd::Stopped;
    } else if (outcome.End == tSearchEnd::Failed) {
      end = tLookupEnd::Failed;
      if (IDataAccess* access = getDataModule()) Log(access->GetErrorText(outcome.Code));
    }
    onDone(end, items);
  };
  try {
    return std::make_unique<tLookupRun>(std::move(module), std::move(request), FDescription.LookupItemLimit(),
                                        std::move(done));
  } catch (const std::exception& e) {  // no thread for the lookup
    Log(std::string("The lookup could not start: ") + e.what());
    return nullptr;
  }
}

// --- The search ---------------------------------------------------------------------------------

std::string tDBSearchTopic::PrepareSQL(const std::string& statement, const std::string& values) {
  return PrepareOptionalLines(statement, values);
}

bool tDBSearchTopic::SearchRunning() const { return FSearch && FSearch->Pending(); }

bool tDBSearchTopic::ProcessInputValues(const std::string& values) {
  Log("ProcessInputValues: " + values);
  std::shared_ptr<IDataAccess> module = SharedDataModule();
  TfrmDBSubTopic* form = SearchForm();
  if (!module || !form) return false;
  EndSearch();
  const std::int64_t t0 = TickCount();
  form->ShowSearchStarted(MessageTable()[msgSearching]);
  FWindows->Busy = std::make_unique<ui::BusyCursor>();
  form->ClearResult();
  form->SetSearching(true);
  tSearchRequest request{GetDatabaseName(), GetConnectionParams(), PrepareSQL(GetSQLText(), values), values};
  try {
    FSearch = std::make_unique<tSearchRun>(
        std::move(module), std::move(request), [this](tDataSet& block) { ShowArrivingRows(block); },
        [this, t0](tSearchRun::tResult& result) {
          if (result.Outcome.HasRows()) ShowArrivingRows(result.Rows);
          FinishSearch(result.Outcome, result.EndTick - t0);
        });
  } catch (const std::exception& e) {  // no thread for the search
    Log(std::string("The search could not start: ") + e.what());
    FinishSearch({.End = tSearchEnd::Failed, .Code = drUnknownError, .Failure = {.Text = e.what()}},
                 TickCount() + 1 - t0);
  }
  return true;
}

void tDBSearchTopic::ShowArrivingRows(tDataSet& rows) {
  TfrmDBSubTopic* form = SearchForm();
  if (!form) return;
  try {
    form->AppendArrivingRows(rows, GetViewFields());
  } catch (...) {
    // Runs from a posted call: nothing may unwind into the message loop.
    Log("Showing the rows that came failed: " + CurrentFailureMessage());
  }
}

void tDBSearchTopic::FinishSearch(const tSearchOutcome& outcome, std::int64_t elapsed) {
  FWindows->Busy.reset();
  TfrmDBSubTopic* form = SearchForm();
  if (!form) return;
  form->SetSearching(false);
  ShowSearchResult(*form, outcome, static_cast<int>(elapsed));
}

void tDBSearchTopic::CancelSearch() {
  if (!SearchRunning()) return;
  FSearch->Drop();
  Log("The search was cancelled");
  // The rows that came before the stop stay, and their count shows.
  const TfrmDBSubTopic* form = SearchForm();
  const auto kept = static_cast<int>(form ? form->dsGrid.RecordCount() : 0);
  FinishSearch({.End = tSearchEnd::Cancelled, .Code = kept}, 0);
}

void tDBSearchTopic::EndSearch() {
  if (!FSearch) return;
  const bool running = FSearch->Pending();
  // What a search ended here brought is of no use to the next one or to a closed topic.
  if (TfrmDBSubTopic* form = SearchForm(); form && running) form->ClearResult();
  CancelSearch();
  // A search that stops soon is waited for; one that does not is left to end alone.
  if (running) FSearch->WaitForWorker(tSearchRun::kStopWait);
  FSearch.reset();
}

void tDBSearchTopic::ShowSearchResult(TfrmDBSubTopic& form, const tSearchOutcome& outcome, int elapsedMs) {
  try {
    const std::string status = SearchStatusText(outcome);
    if (outcome.End == tSearchEnd::Cancelled && outcome.Code > 0) {
      // Stopped by the user: the rows that came are a result to work with.
      form.ApplyResultView(GetFilterOn(), GetViewFields());
      form.ShowSearchFinished(status, -1);
      return;
    }
    if (!outcome.HasRows()) {
      form.ClearResult();  // rows that came before a failure are no result
      form.ShowSearchFinished(status, -1);
      return;
    }
    form.ApplyResultView(GetFilterOn(), GetViewFields());
    form.ShowSearchFinished(status, elapsedMs);
    form.TakeFocus();
    if (outcome.Code == 1 && IsAutorunDep() && !GetDependency().empty()) form.OpenDependency();
  } catch (...) {
    // Runs from a posted call: nothing may unwind into the message loop.
    Log("Showing the search result failed: " + CurrentFailureMessage());
  }
}

// --- Showing, closing, the chain ---------------------------------------------------------------

std::int32_t tDBSearchTopic::Show(tVindraEngine& engine, const std::string& param) {
  if (param == kRestoreParam && MainWindow()) {
    TMainVdrWindow* main = MainWindow();
    main->Show();
    // The window may have shown an address meanwhile: the topic's own pages come back.
    if (TViewDBWindow* view = View(); view && main->ClientForm() != view) {
      main->SetClientForm(view);
      main->SetStatusBarVisible(false);
    }
    return 0;
  }
  FEngine = &engine;
  TMainVdrWindow* main = MainWindowOf(&engine);
  FWindows->MainWindow = main;
  if (!main) return 0;
  main->Show();
  LoadDescription(engine, param);
  if (GetSQLText().empty()) return 0;
  TViewDBWindow* view = ClientWindowOf<TViewDBWindow>(main);
  FWindows->View = view;
  if (!view) return 0;
  TfrmDBSubTopic& form = view->AddTopicPage(*this);
  FWindows->SearchForm = &form;
  main->SetClientForm(view);
  main->SetStatusBarVisible(false);
  BuildParameterLists(form);
  if (IsAutorun()) form.RunSearch();
  return 0;
}

void tDBSearchTopic::RemovePage() {
  if (TViewDBWindow* view = View()) view->RemoveTopicPage(*this);
  FWindows->View.Reset();
  FWindows->SearchForm.Reset();
}

void tDBSearchTopic::Close(tCloseReason reason) {
  EndSearch();
  CloseDependentTopic();
  if (FParentTopic || reason == closeRelease) {
    try {
      if (IDataAccess* module = getDataModule()) module->ForceClose();
    } catch (...) {
      LogTeardownFailure("Stopping the data module");
    }
    RemovePage();
    if (tDBSearchTopic* parent = FParentTopic) {
      FParentTopic = nullptr;
      // The parent owns this topic: taking it out of the link destroys it on leaving here.
      std::unique_ptr<tDBSearchTopic> self = std::move(parent->FDependentTopic);
      return;
    }
  }
  if (TMainVdrWindow* main = MainWindow()) main->Hide();
}

int tDBSearchTopic::ChainDepth() const {
  int depth = 1;
  for (const tDBSearchTopic* t = FParentTopic; t; t = t->FParentTopic) ++depth;
  return depth;
}

bool tDBSearchTopic::RowChosen(const tDataSet& result) {
  TextList overrides;
  for (const tDependencyParam& item : Description().DependencyItems()) {
    const int column = item.ColumnNumber();
    if (column < 1 || column > static_cast<int>(result.FieldCount())) continue;
    overrides.SetValue("Param" + std::to_string(item.ParamNumber()) + ".Value", result.Field(column - 1).AsText());
  }
  return OpenDependentTopic(overrides.CommaText());
}

bool tDBSearchTopic::OpenDependentTopic(const std::string& overrides) {
  const std::string dependency = GetDependency();
  if (dependency.empty()) return false;
  CloseDependentTopic();
  if (!FEngine) return false;
  if (ChainDepth() >= kMaxTopicChainDepth) {
    Log("The chain of dependent topics is " + std::to_string(ChainDepth()) + " deep; " + dependency +
        " is not opened");
    return false;
  }
  std::unique_ptr<tCustomTopic> made = FEngine->CreateTopic(dependency);
  auto* dependent = dynamic_cast<tDBSearchTopic*>(made.get());
  if (!dependent) {
    if (made) Log("The dependent topic " + dependency + " is not a database topic");
    return false;
  }
  made.release();
  FDependentTopic.reset(dependent);
  dependent->FParentTopic = this;
  dependent->Show(*FEngine, overrides);
  return true;
}

}  // namespace vindra
