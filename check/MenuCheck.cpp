// The topic menu, walked as the main window builds it from [Main]: every item's target, menus
// that contain themselves, sub-menus that no menu reaches.
#include <algorithm>
#include <map>
#include <set>

#include "base/AnsiText.h"
#include "check/DescriptionContext.h"

namespace vindra::check {
namespace {

// Walks the menus depth first. path_ holds the menus open from the start down to the current one
// and reveals cycles; visited_ holds every menu walked so far, which prevents repeats and later
// shows which sub-menus were reached.
class tMenuWalk {
 public:
  explicit tMenuWalk(tDescription& d) : d_(d) {}

  void Walk(const tSection& menu) {
    visited_.insert(&menu);
    path_.push_back(&menu);
    if (menu.Lines.empty()) d_.Report().Warning(menu.Header, menu.Name, "the menu has no items");
    std::map<std::string, const tLine*> first;
    for (const tLine& line : menu.Lines) {
      if (!line.HasKey || line.Value.empty()) {
        d_.Report().Warning(line.Number, menu.Name, "the item names no section: choosing it shows the menu again");
        continue;
      }
      // A repeated caption is reported and then skipped, so its own target is neither checked nor
      // counted as reached through it.
      auto [at, added] = first.emplace(AnsiUpperCase(line.Key), &line);
      if (!added) {
        d_.Report().Warning(line.Number, menu.Name,
                            Quoted(line.Key) + " is given again (first at line " + std::to_string(at->second->Number) +
                                "): both items open " + Quoted(at->second->Value));
        continue;
      }
      // The item opens what the first line of its caption names.
      if (tDescription::IsSubMenuName(line.Value))
        OpenSubMenu(menu, line);
      else
        CheckTopicItem(menu, line);
    }
    // Balances the push above; a menu left on the path would make later items that open it look
    // like cycles.
    path_.pop_back();
  }

  bool Visited(const tSection& s) const { return visited_.count(&s) > 0; }

 private:
  void OpenSubMenu(const tSection& menu, const tLine& line) {
    const tSection* sub = d_.Find(line.Value);
    if (!sub) {
      d_.Report().Error(
          line.Number, menu.Name,
          "the sub-menu " + Quoted(line.Value) + " is no section of the file: the item opens an empty sub-menu");
      return;
    }
    // Has to precede the Visited test: a menu on the path is visited too, and the cycle would pass
    // unreported. With the path Main, A, B, an item in B that opens A gives "A > B > A".
    if (std::find(path_.begin(), path_.end(), sub) != path_.end()) {
      std::string cycle;
      for (auto it = std::find(path_.begin(), path_.end(), sub); it != path_.end(); ++it) cycle += (*it)->Name + " > ";
      d_.Report().Error(line.Number, menu.Name,
                        "the menu contains itself: " + cycle + sub->Name + "; this item's sub-menu stays empty");
      return;
    }
    // A sub-menu opened from several places is walked once, so its findings appear once.
    if (!Visited(*sub)) Walk(*sub);
  }

  // The tests build on one another, and an item gets one error at most.
  void CheckTopicItem(const tSection& menu, const tLine& line) {
    const tSection* target = d_.Find(line.Value);
    if (!target) {
      d_.Report().Error(line.Number, menu.Name,
                        Quoted(line.Value) + " is no section of the file: choosing it shows nothing");
    } else if (!d_.IsTopicName(target->Name)) {
      d_.Report().Error(line.Number, menu.Name,
                        Quoted(line.Value) + " is no topic section (its name lacks '.dsc'): choosing it shows nothing");
    } else if (d_.KindOf(*target).empty()) {
      d_.Report().Error(line.Number, menu.Name,
                        Quoted(line.Value) + " cannot be shown: its BaseType names no kind of the plug-in");
    }
  }

  tDescription& d_;
  std::vector<const tSection*> path_;
  std::set<const tSection*> visited_;
};

}  // namespace

void CheckMenus(tDescription& d) {
  tMenuWalk walk(d);
  if (const tSection* main = d.Find("Main"))
    walk.Walk(*main);
  else
    d.Report().Warning(0, {}, "no [Main] section: the topic menu is empty");
  // Needs the finished walk; without [Main] nothing was visited, so each sub-menu is reported.
  for (const tSection* s : d.ReadSections())
    if (tDescription::IsSubMenuName(s->Name) && !walk.Visited(*s))
      d.Report().Warning(s->Header, s->Name, "no menu leads to this sub-menu from [Main]");
}

}  // namespace vindra::check
