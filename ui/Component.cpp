/*
 * Keeps ownership, names and published properties of components. An owner holds its components in
 * components_ and finds the named ones through byName_, and both must change together as
 * components come, are renamed and go. A component that dies with its owner set reports to the
 * owner's Removed, which has the others drop their pointers to it. Properties are built anew on
 * each request as closures over the live component.
 */
#include "ui/Component.h"

#include <algorithm>

#include "base/AnsiText.h"

namespace vindra::ui {

Component::~Component() {
  ExpireReferences();
  // Destroy owned components last-created first; each one tells the rest to forget it.
  while (!components_.empty()) {
    // Taken out of the list before it is destroyed, so that its own call to Removed finds no entry
    // to release and tells only the components still whole.
    std::unique_ptr<Component> last = std::move(components_.back());
    components_.pop_back();
    last.reset();
  }
  if (owner_) owner_->Removed(*this);
}

// The token is made on first request. After ExpireReferences the result is empty, so a reference
// taken during destruction reads null at once.
std::weak_ptr<void> Component::Liveness() const {
  if (expired_) return {};
  if (!liveness_) liveness_ = std::make_shared<char>(0);
  return liveness_;
}

void Component::Adopt(std::unique_ptr<Component> component, std::string name) {
  component->owner_ = this;
  components_.push_back(std::move(component));
  try {
    components_.back()->SetName(std::move(name));
  } catch (...) {
    // With the owner cleared, the destructor run by pop_back does not call Removed, which would
    // change components_ in the middle of that call.
    components_.back()->owner_ = nullptr;
    components_.pop_back();
    throw;
  }
}

void Component::SetName(std::string name) {
  if (owner_ && !name.empty()) {
    Component* other = owner_->FindComponent(name);
    if (other && other != this) throw UiError("A component named " + name + " already exists");
  }
  // The index entry is found by the old name, so it goes before name_ changes. A clash has thrown
  // by now, leaving name and index as they were.
  if (owner_) owner_->UnindexName(*this);
  name_ = std::move(name);
  if (owner_) owner_->IndexName(*this);
}

void Component::IndexName(Component& component) {
  if (!component.name_.empty()) byName_[AnsiUpperCase(component.name_)] = &component;
}

void Component::UnindexName(const Component& component) {
  if (component.name_.empty()) return;
  auto it = byName_.find(AnsiUpperCase(component.name_));
  if (it != byName_.end() && it->second == &component) byName_.erase(it);
}

Component* Component::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  auto it = byName_.find(AnsiUpperCase(name));
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<std::unique_ptr<Component>>::iterator Component::Owned(const Component& component) {
  // From the newest: components tend to go in the reverse order of their making.
  auto it = std::find_if(components_.rbegin(), components_.rend(), [&](const auto& c) { return c.get() == &component; });
  return it == components_.rend() ? components_.end() : std::prev(it.base());
}

void Component::DestroyComponent(Component& component) {
  auto it = Owned(component);
  if (it == components_.end()) throw UiError("Not an owned component: " + component.Name());
  std::unique_ptr<Component> doomed = std::move(*it);
  components_.erase(it);
  UnindexName(*doomed);
  doomed.reset();
}

void Component::Removed(Component& gone) {
  UnindexName(gone);
  auto it = Owned(gone);
  // Still listed only when the component was deleted directly and not through its owner; releasing
  // the pointer keeps erase from deleting it twice.
  if (it != components_.end()) {
    (void)it->release();  // being destroyed by its own destructor right now
    components_.erase(it);
  }
  ForgetReference(gone);
  for (const auto& c : components_) c->ForgetReference(gone);
}

std::vector<Property> Component::Properties() {
  std::vector<Property> list;
  PublishProperties(list);
  return list;
}

const Property* Component::FindProperty(std::vector<Property>& list, std::string_view name) const {
  for (const Property& p : list)
    if (SameText(p.name, name)) return &p;
  return nullptr;
}

bool Component::SetStringProperty(std::string_view name, const std::string& value) {
  std::vector<Property> list = Properties();
  const Property* p = FindProperty(list, name);
  // Integer and list properties are refused here, although GetStringProperty reads them: a tag of
  // 5 reads as "5" but cannot be set this way.
  if (!p || p->type != PropertyType::String || !p->set) return false;
  p->set(value);
  return true;
}

std::string Component::GetStringProperty(std::string_view name) {
  std::vector<Property> list = Properties();
  const Property* p = FindProperty(list, name);
  return p && p->get ? p->get() : std::string();
}

void Component::PublishProperties(std::vector<Property>& out) {
  out.push_back(StringProperty("Name", [this] { return name_; }, [this](const std::string& v) { SetName(v); }));
  out.push_back(IntegerProperty("Tag", [this] { return std::to_string(tag_); },
                                [this](const std::string& v) { tag_ = std::stoll(v); }));
}

Property StringProperty(std::string name, std::function<std::string()> get, std::function<void(const std::string&)> set) {
  return Property{std::move(name), PropertyType::String, std::move(get), std::move(set)};
}

Property StringListProperty(std::string name, std::function<std::string()> getCommaText) {
  // The null setter makes the property read-only.
  return Property{std::move(name), PropertyType::StringList, std::move(getCommaText), nullptr};
}

Property IntegerProperty(std::string name, std::function<std::string()> get, std::function<void(const std::string&)> set) {
  return Property{std::move(name), PropertyType::Integer, std::move(get), std::move(set)};
}

}  // namespace vindra::ui
