/*
 * Turns a live form into a JSON snapshot and writes it to a file. DumpComponents starts the walk
 * at the form itself; DumpControl records what all controls have in common, lets AddKindDetails
 * add what the control's kind shows, and then calls itself for the children of windowed controls.
 * The form's components are listed beside that tree, flat, by class and name only.
 */
#include "ui/Dump.h"

#include "base/AnsiText.h"
#include "base/Files.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/Grids.h"

namespace vindra::ui {
namespace {

using nlohmann::json;

// The JSON library throws on serializing a string that is not valid UTF-8, so displayed text goes
// through here first. Class, component and property names are stored unconverted.
std::string U8(const std::string& ansi) { return AnsiToUtf8(ansi); }

json Strings(const std::vector<std::string>& list) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  json out = json::array();
  for (const std::string& s : list) out.push_back(U8(s));
  return out;
}

json TreeNodes(const std::vector<std::unique_ptr<TreeNode>>& level, const TreeNode* selected) {
  json out = json::array();
  for (const auto& n : level) {
    json node = {{"text", U8(n->Text())}, {"level", n->Level()}, {"image", n->ImageIndex()}};
    // Matched by address, so nodes with equal texts are not confused; with a null selection no
    // node gets the key.
    if (n.get() == selected) node["selected"] = true;
    if (n->Count() > 0) node["nodes"] = TreeNodes(n->Children(), selected);
    out.push_back(std::move(node));
  }
  return out;
}

// The first cast that succeeds decides, so a class derived from another one tested here must come
// before it. A control that matches none gets no extra keys.
void AddKindDetails(Control& c, json& j) {
  if (auto* lb = dynamic_cast<ListBox*>(&c)) {
    json items = json::array();
    // A virtual list shows only the rows on screen.
    int first = lb->IsVirtual() ? lb->TopIndex() : 0;
    // With 100 items, top index 95 and 10 visible rows, this stops at 100 and rows 95 to 99 are
    // written; "count" still says 100.
    int last = lb->IsVirtual() ? std::min(lb->Count(), first + lb->VisibleRows()) : lb->Count();
    for (int i = first; i < last; ++i) items.push_back(U8(lb->ItemText(i)));
    j["items"] = std::move(items);
    j["count"] = lb->Count();
    j["itemIndex"] = lb->ItemIndex();
  } else if (auto* cb = dynamic_cast<ComboBox*>(&c)) {
    j["items"] = Strings(cb->Items().All());
    j["itemIndex"] = cb->ItemIndex();
  } else if (auto* sb = dynamic_cast<StatusBar*>(&c)) {
    json panels = json::array();
    for (int i = 0; i < sb->PanelCount(); ++i) panels.push_back({{"text", U8(sb->GetPanel(i).text)}, {"width", sb->GetPanel(i).width}});
    j["panels"] = std::move(panels);
  } else if (auto* tv = dynamic_cast<TreeView*>(&c)) {
    j["nodes"] = TreeNodes(tv->TopNodes(), tv->Selected());
  } else if (auto* lv = dynamic_cast<ListView*>(&c)) {
    json columns = json::array();
    for (int i = 0; i < lv->ColumnCount(); ++i) columns.push_back({{"title", U8(lv->Column(i).caption)}, {"width", lv->Column(i).width}});
    j["columns"] = std::move(columns);
    json rows = json::array();
    for (const auto& r : lv->Rows()) rows.push_back(Strings(r));
    j["rows"] = std::move(rows);
  } else if (auto* g = dynamic_cast<DataGrid*>(&c)) {
    json columns = json::array();
    for (const GridColumn& col : g->Columns()) columns.push_back({{"title", U8(col.ShownTitle())}, {"width", col.width}});
    j["columns"] = std::move(columns);
    json rows = json::array();
    // Without a data set the count is 0, which leaves "rows" an empty array.
    int count = g->DataSet() ? g->DataSet()->RecordCount() : 0;
    for (int r = g->TopRecord(); r < std::min(count, g->TopRecord() + g->VisibleRowCount()); ++r) {
      json row = json::array();
      for (int col = 0; col < g->ColumnCount(); ++col) row.push_back(U8(g->CellText(r, col)));
      rows.push_back(std::move(row));
    }
    j["rows"] = std::move(rows);
    j["currentRecord"] = g->CurrentRecord();
    j["selectedColumn"] = g->SelectedColumn();
    const GridLayout layout = g->Layout();
    j["topRecord"] = layout.topRecord;
    j["leftColumn"] = layout.leftColumn;
    j["scrollBars"] = {{"vertical", layout.vertBar}, {"horizontal", layout.horzBar}};
  } else if (auto* pc = dynamic_cast<PageControl*>(&c)) {
    j["activePage"] = pc->ActivePage() ? pc->ActivePage()->Name() : "";
  } else if (auto* re = dynamic_cast<RichEdit*>(&c)) {
    j["lines"] = Strings(re->Lines());
    j["rich"] = re->IsRichText();
  } else if (auto* wb = dynamic_cast<WebBrowser*>(&c)) {
    j["url"] = U8(wb->PendingUrl());
    j["available"] = wb->Available();
  } else if (auto* e = dynamic_cast<Edit*>(&c)) {
    j["modified"] = e->Modified();
    j["selStart"] = e->SelStart();
  } else if (auto* l = dynamic_cast<Label*>(&c)) {
    j["text"] = U8(l->ShownText());
  }
}

json DumpControl(Control& c, const Form& form) {
  Point o = c.OriginInForm();
  // "visible" is the control's own flag: it stays true inside a hidden parent. Bounds are relative
  // to the form's client area, so controls under different parents compare directly.
  json j = {{"class", c.ClassName()},
            {"name", c.Name()},
            {"bounds", {o.x, o.y, c.Width(), c.Height()}},
            {"visible", c.Visible()},
            {"enabled", c.Enabled()},
            {"text", U8(c.Text())},
            {"fontHeight", c.GetFont().PixelHeight()}};
  // The form is the exception: its position is the one on the screen.
  if (&c == &form) j["bounds"] = {c.Left(), c.Top(), c.Width(), c.Height()};
  json props = json::object();
  // Properties of other types, and those without a getter, are left out.
  for (const Property& p : c.Properties())
    if ((p.type == PropertyType::Integer || p.type == PropertyType::Boolean) && p.get) props[p.name] = p.get();
  if (!props.empty()) j["properties"] = std::move(props);
  AddKindDetails(c, j);
  if (auto* w = dynamic_cast<WinControl*>(&c)) {
    // Written only when true, so a missing key means not focused.
    if (w->Focused()) j["focused"] = true;
    json children = json::array();
    for (Control* child : w->Children()) children.push_back(DumpControl(*child, form));
    if (!children.empty()) j["children"] = std::move(children);
  }
  return j;
}

}  // namespace

json DumpComponents(Form& form) {
  json root = DumpControl(form, form);
  json components = json::array();
  for (const auto& c : form.Components()) components.push_back({{"class", c->ClassName()}, {"name", c->Name()}});
  root["components"] = std::move(components);
  root["activeControl"] = form.ActiveControl() ? form.ActiveControl()->Name() : "";
  return root;
}

void WriteComponentDump(Form& form, const std::string& path) {
  // The text is complete before the file is touched, so a failed serialization leaves the old
  // contents in place.
  ReplaceFileContents(path, DumpComponents(form).dump(1));
}

}  // namespace vindra::ui
