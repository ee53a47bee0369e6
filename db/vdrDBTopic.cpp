#include "db/vdrDBTopic.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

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

namespace {

std::string KeyOf(int n, const char* key) { return "Param" + std::to_string(n) + "." + key; }

// Letters A to Z in small letters, every other character as it is.
std::string LowerLatin(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// --- Date and time macros -------------------------------------------------------------------

constexpr std::int64_t kMsPerDay = 86400000;

// Whole text is a decimal number: optional sign, digits, optional fraction after a full stop,
// optional exponent. Read without regard to the system's settings.
std::optional<double> ReadOffset(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (!digits()) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits();
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Days since 1 January 1970 from a civil date, and back (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

LocalDateTime CivilFromMs(std::int64_t ms) {
  std::int64_t days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
  std::int64_t rest = ms - days * kMsPerDay;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  LocalDateTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.millisecond = static_cast<int>(rest % 1000);
  return t;
}

std::int64_t MsFromCivil(const LocalDateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * kMsPerDay + ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL +
         t.millisecond;
}

std::string TwoDigits(int v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", v);
  return buffer;
}

std::string DateText(const LocalDateTime& t) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", t.day, t.month, t.year);
  return buffer;
}

std::string TimeText(const LocalDateTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

struct tMacro {
  const char* prefix;
  std::string (*format)(const LocalDateTime&);
};

constexpr tMacro kMacros[] = {
    {":NOW", [](const LocalDateTime& t) { return DateText(t) + " " + TimeText(t); }},
    {":DATE", DateText},
    {":TIMEH", [](const LocalDateTime& t) { return TwoDigits(t.hour); }},
    {":TIME", TimeText},
};

// Offsets that would leave the years 1 to 9999 cannot be written in the macro's form.
constexpr double kLargestOffsetDays = 3.0e6;

}  // namespace

std::string ApplyDateMacros(const std::string& upperValue) {
  for (const tMacro& macro : kMacros) {
    const std::string_view prefix(macro.prefix);
    if (upperValue.compare(0, prefix.size(), prefix) != 0) continue;
    double offset = ReadOffset(TrimView(std::string_view(upperValue).substr(prefix.size()))).value_or(0.0);
    if (std::fabs(offset) > kLargestOffsetDays) {
      LogMessage("The date offset of the value " + upperValue + " is out of range; 0 is used");
      offset = 0;
    }
    const std::int64_t now = MsFromCivil(NowLocal());
    LocalDateTime t = CivilFromMs(now + static_cast<std::int64_t>(std::llround(offset * kMsPerDay)));
    if (t.year < 1 || t.year > 9999) t = CivilFromMs(now);
    return macro.format(t);
  }
  return upperValue;
}

// --- tDBSearchTopic --------------------------------------------------------------------------

tDBSearchTopic::tDBSearchTopic(std::string name)
    : tCustomTopic(std::move(name)), FWindows(std::make_unique<tScreen>()) {}

tDBSearchTopic::~tDBSearchTopic() {
  EndSearch();
  if (FDependentTopic) {
    try {
      FDependentTopic->Close(closeRelease);
    } catch (...) {
      // A failing dependent topic must not keep this one from going.
      LogTeardownFailure("Closing the dependent topic");
    }
    FDependentTopic.reset();
  }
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

std::string tDBSearchTopic::GetTitle() { return FDescription.Value("Title"); }
std::string tDBSearchTopic::GetFilterOn() { return FDescription.Value("View.FilterOn"); }
std::string tDBSearchTopic::GetDependency() { return FDescription.Value("Dependency"); }
std::string tDBSearchTopic::GetDependencyParams() { return FDescription.Value("DependencyParams"); }
bool tDBSearchTopic::IsAutorun() { return FDescription.Value("Autorun") == "true"; }
bool tDBSearchTopic::IsAutorunDep() { return FDescription.Value("AutorunDep") == "true"; }

std::string tDBSearchTopic::GetSQLText() {
  std::string text;
  for (int n = 1;; ++n) {
    std::string line = FDescription.Value("SQL" + std::to_string(n));
    if (line.empty()) break;
    text += line + "\r\n";
  }
  return text;
}

std::string tDBSearchTopic::GetViewFields() {
  TextList fields;
  for (int n = 1;; ++n) {
    const std::string prefix = "View" + std::to_string(n);
    std::string name = FDescription.Value(prefix + ".FieldName");
    if (name.empty()) break;
    fields.SetValue(name, FDescription.Value(prefix + ".Title") + " ");
  }
  return fields.CommaText();
}

void tDBSearchTopic::LogTeardownFailure(const std::string& step) {
  Log(step + " failed: " + CurrentFailureMessage());
}

TfrmDBSubTopic* tDBSearchTopic::SearchForm() const { return FWindows->SearchForm.Get(); }
TViewDBWindow* tDBSearchTopic::View() const { return FWindows->View.Get(); }
TMainVdrWindow* tDBSearchTopic::MainWindow() const { return FWindows->MainWindow.Get(); }

void tDBSearchTopic::LoadDescription(tVindraEngine& engine, const std::string& overrides) {
  engine.ReadSection(Name(), &FDescription);
  if (!overrides.empty()) {
    for (const std::string& item : SplitCommaText(overrides)) {
      const size_t eq = item.find('=');
      if (eq == std::string::npos) continue;
      FDescription.SetValue(item.substr(0, eq), item.substr(eq + 1));
    }
  }
  LoadConnection(engine, FDescription.Value("Connect"));
}

void tDBSearchTopic::LoadConnection(tVindraEngine& engine, const std::string& section) {
  FConnection.Clear();
  if (section.empty()) return;
  engine.ReadSection(section, &FConnection);
}

// --- Parameters --------------------------------------------------------------------------------

bool tDBSearchTopic::BuildParameterLists(TfrmDBSubTopic& form) {
  TextList descr;
  for (int n = 1;; ++n) {
    const std::string title = FDescription.Value(KeyOf(n, "Title"));
    if (title.empty()) break;
    descr.SetValue(KeyOf(n, "Title"), title);
    for (const char* key : {"Type", "AutoDropDown", "AutoSelectFirstResult", "StrictSelection", "IntType"})
      descr.SetValue(KeyOf(n, key), LowerLatin(FDescription.Value(KeyOf(n, key))));
    if (descr.Value(KeyOf(n, "IntType")).empty()) descr.SetValue(KeyOf(n, "IntType"), descr.Value(KeyOf(n, "Type")));
    descr.SetValue(KeyOf(n, "TopLeft"), FDescription.Value(KeyOf(n, "TopLeft")));
    descr.SetValue(KeyOf(n, "CharCase"), FDescription.Value(KeyOf(n, "CharCase")));

    const std::string valueItem = "Param" + std::to_string(n);
    const std::string value = FDescription.Value(KeyOf(n, "Value"));
    if (FDescription.IndexOfName(KeyOf(n, "List")) >= 0) {
      descr.SetValue(KeyOf(n, "ValueList"), FDescription.Value(KeyOf(n, "List")));
      FParamValues.SetValue(valueItem, value);
    } else if (FDescription.IndexOfName(KeyOf(n, "SQL")) >= 0) {
      FParamValues.SetValue(valueItem, value);
      const std::string sql = FDescription.Value(KeyOf(n, "SQL"));
      descr.SetValue(KeyOf(n, "ValueList"), FDescription.Value(KeyOf(n, "ValueList")));
      descr.SetValue(KeyOf(n, "SQL"), sql);
      if (AnsiLowerCase(sql).find("(:param") != std::string::npos) continue;  // deferred to the form
      TextList rows;
      LoadLookupList(sql, rows);
      descr.SetValue(KeyOf(n, "ValueList"), rows.CommaText());
      const std::string autoSelect = FDescription.Value(KeyOf(n, "AutoSelectFirstResult"));
      if (!rows.Empty() && (autoSelect.empty() || autoSelect == "true") && value.empty()) {
        const bool byText = descr.Value(KeyOf(n, "Type")) == "strings";
        FParamValues.SetValue(valueItem, byText ? rows.ValueAt(0) : rows.NameAt(0));
      }
    } else if (FDescription.IndexOfName(KeyOf(n, "Value")) >= 0) {
      FParamValues.SetValue(valueItem, ApplyDateMacros(AnsiUpperCase(value)));
    }
  }
  if (!descr.Empty()) form.BuildParamPanel(descr, &FParamValues);
  return true;
}

int tDBSearchTopic::LoadLookupList(const std::string& sql, const std::string& paramValues, TextList& list) {
  IDataAccess* module = getDataModule();
  if (!module) return -1;
  ui::BusyCursor busy;
  const int result = module->FillLookupList(GetDatabaseName(), GetConnectionParams(), sql, paramValues, &list);
  if (result < 0) Log(module->GetErrorText(result));
  return result;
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
    FSearch = std::make_unique<tSearchRun>(std::move(module), std::move(request), [this, t0](tSearchRun::tResult& result) {
      if (result.Outcome.HasRows())
        if (TfrmDBSubTopic* f = SearchForm()) f->dsGrid.Adopt(std::move(result.Rows));
      FinishSearch(result.Outcome, result.EndTick - t0);
    });
  } catch (const std::exception& e) {  // no thread for the search
    Log(std::string("The search could not start: ") + e.what());
    FinishSearch({.End = tSearchEnd::Failed, .Code = drUnknownError, .Failure = {.Text = e.what()}},
                 TickCount() + 1 - t0);
  }
  return true;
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
  FinishSearch({.End = tSearchEnd::Cancelled}, 0);
}

void tDBSearchTopic::EndSearch() {
  if (!FSearch) return;
  const bool running = FSearch->Pending();
  CancelSearch();
  // A search that stops soon is waited for; one that does not is left to end alone.
  if (running) FSearch->WaitForWorker(tSearchRun::kStopWait);
  FSearch.reset();
}

void tDBSearchTopic::ShowSearchResult(TfrmDBSubTopic& form, const tSearchOutcome& outcome, int elapsedMs) {
  try {
    if (!outcome.HasRows()) {
      form.ShowSearchFinished(SearchStatusText(outcome), -1);
      return;
    }
    form.ApplyResultView(GetFilterOn(), GetViewFields());
    form.ShowSearchFinished(SearchStatusText(outcome), elapsedMs);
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
  if (FDependentTopic) {
    try {
      FDependentTopic->Close(closeRelease);  // it takes itself out of this link
    } catch (...) {
      LogTeardownFailure("Closing the dependent topic");
    }
  }
  FDependentTopic.reset();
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

bool tDBSearchTopic::OpenDependentTopic(const std::string& overrides) {
  const std::string dependency = GetDependency();
  if (dependency.empty()) return false;
  if (FDependentTopic) {
    try {
      FDependentTopic->Close(closeRelease);
    } catch (...) {
      LogTeardownFailure("Closing the dependent topic");
    }
    FDependentTopic.reset();
  }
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
