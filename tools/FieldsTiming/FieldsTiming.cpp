// Times, under wine or on Windows, how long a database topic of 1,000 list fields takes to open
// (PluginCall until the form is on screen) against ten openings of a topic of 100 such fields.
// Opening is linear in the number of fields when the one takes about as long as the ten; the
// goal line "open-1000-fields" gives the one over the ten.
//
//   FieldsTiming.exe PLUGIN_FOLDER
//
// PLUGIN_FOLDER holds Vindra.dll; the description file is written there. The fields have fixed
// choices, so no database is reached. After each timed opening a topic of one field is opened,
// untimed, which closes the form before it; how long that took is reported beside the goal.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/Goals.h"
#include "tools/support/HostedPlugin.h"

namespace {

using json = nlohmann::json;
using vindra::tools::DispatchQueued;
using vindra::tools::FindComponent;
using vindra::tools::tHostedPlugin;

constexpr int kManyFields = 1000;
constexpr int kFewerFields = 100;
constexpr int kOpeningsOfFewer = kManyFields / kFewerFields;
constexpr int kTurns = 3;
constexpr double kLimit = 1.5;
const char* kOneFieldTopic = "Fields1.dsc";

std::string TopicOf(int fields) { return "Fields" + std::to_string(fields) + ".dsc"; }

[[noreturn]] void Fail(const std::string& what) {
  std::printf("open-1000-fields: %s\n", what.c_str());
  std::fflush(stdout);
  std::exit(4);
}

BOOL CALLBACK PaintWindow(HWND window, LPARAM) {
  UpdateWindow(window);
  return TRUE;
}

// A database topic of `fields` list fields, each with three fixed choices.
void WriteTopic(std::ofstream& out, int fields) {
  out << "[" << TopicOf(fields) << "]\r\nBaseType=ADO\r\nTitle=" << fields << " fields\r\n"
      << "SQL1=select 1\r\n";
  for (int n = 1; n <= fields; ++n)
    out << "Param" << n << ".Title=Field " << n << "\r\nParam" << n << ".List=1=One,2=Two,3=Three\r\n";
}

void WriteDescription(const std::string& folder) {
  std::ofstream out(folder + "\\Vindra.ini", std::ios::binary);
  for (int fields : {1, kFewerFields, kManyFields}) WriteTopic(out, fields);
  out << "[Form]\r\nTop=0\r\nLeft=0\r\nHeight=500\r\nWidth=700\r\n";
}

// Seconds from PluginCall of the topic until its form is drawn and the thread is idle.
double Open(tHostedPlugin& plugin, const std::string& topic) {
  return vindra::bench::Seconds([&] {
    plugin.ShowTopic(topic);
    EnumThreadWindows(GetCurrentThreadId(), PaintWindow, 0);
    DispatchQueued();
  });
}

// The number of parameter fields (Param1, Param2, ...) the shown window holds.
int ShownFields(tHostedPlugin& plugin) {
  const json dump = plugin.Dump();
  int fields = 0;
  while (FindComponent(dump, "Param" + std::to_string(fields + 1))) ++fields;
  return fields;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Opens the topic of `fields` fields, checks that it shows them all, and closes it again by
// opening the topic of one field; `closing` gets how long that took.
double OpenAndClose(tHostedPlugin& plugin, int fields, double& closing) {
  const double opening = Open(plugin, TopicOf(fields));
  if (const int shown = ShownFields(plugin); shown != fields)
    Fail("the topic of " + std::to_string(fields) + " fields shows " + std::to_string(shown));
  closing = Open(plugin, kOneFieldTopic);
  return opening;
}

void Measure(const std::string& folder) {
  tHostedPlugin plugin(folder);
  double closing = 0;
  // Warm-up: the window, the view and the heap.
  OpenAndClose(plugin, kManyFields, closing);
  OpenAndClose(plugin, kFewerFields, closing);

  std::vector<double> many, fewer, closingMany, closingFewer;
  for (int turn = 0; turn < kTurns; ++turn) {
    many.push_back(OpenAndClose(plugin, kManyFields, closing));
    closingMany.push_back(closing);
    double tenOpenings = 0, tenClosings = 0;
    for (int i = 0; i < kOpeningsOfFewer; ++i) {
      tenOpenings += OpenAndClose(plugin, kFewerFields, closing);
      tenClosings += closing;
    }
    fewer.push_back(tenOpenings);
    closingFewer.push_back(tenClosings);
    std::printf("open-1000-fields turn %d: %d fields %.2f s; %d fields, %d times: %.2f s\n", turn + 1, kManyFields,
                many.back(), kFewerFields, kOpeningsOfFewer, fewer.back());
    std::fflush(stdout);
  }
  const double measured = Median(many), baseline = Median(fewer);
  std::printf("open-1000-fields: %d fields open in %.2f s (%.1f ms a field), %d fields %d times in %.2f s; "
              "closing them took %.2f s and %.2f s\n",
              kManyFields, measured, measured / kManyFields * 1e3, kFewerFields, kOpeningsOfFewer, baseline,
              Median(closingMany), Median(closingFewer));
  vindra::bench::ReportGoal("open-1000-fields", measured, baseline, kLimit);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: FieldsTiming PLUGIN_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  WriteDescription(folder);
  try {
    Measure(folder);
  } catch (const std::runtime_error& e) {
    Fail(e.what());
  }
  return 0;
}
