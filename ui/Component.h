#pragma once
// Components: a name, an owner that owns and destroys them and finds them by name without
// regard to case, a tag, and properties published by name (for translating forms).
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vindra::ui {

class UiError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class PropertyType { String, StringList, Integer, Boolean };

// A published property. String properties are read and written as text through the
// component's own getter and setter, so a change shows at once.
struct Property {
  std::string name;
  PropertyType type = PropertyType::String;
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;
};

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Creates a component owned by `owner`; the owner destroys it.
  template <class T, class... Args>
  static T& Create(Component& owner, std::string name, Args&&... args) {
    auto made = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *made;
    owner.Adopt(std::move(made), std::move(name));
    return ref;
  }
  template <class T, class... Args>
  T& Make(std::string name, Args&&... args) {
    return Create<T>(*this, std::move(name), std::forward<Args>(args)...);
  }

  const std::string& Name() const { return name_; }
  // Names are unique among the components of one owner (case ignored); a clash throws.
  void SetName(std::string name);
  Component* Owner() const { return owner_; }
  std::intptr_t Tag() const { return tag_; }
  void SetTag(std::intptr_t tag) { tag_ = tag; }
  // The component that stands behind the tag (used by forms that cross-link their parts).
  Component* TagComponent() const { return tagComponent_; }
  void SetTagComponent(Component* c) { tagComponent_ = c; }

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  // The owned component of that name (case ignored), or null; looked up in an index, so a
  // form of thousands of components makes and finds each one at once.
  Component* FindComponent(std::string_view name) const;
  void DestroyComponent(Component& component);

  // Held by ComponentRef: expires when the component starts going. A derived class whose
  // destructor must not be met half-done calls ExpireReferences first thing in it.
  std::weak_ptr<void> Liveness() const;
  void ExpireReferences() {
    liveness_.reset();
    expired_ = true;
  }

  // The kind of component, as the dump and messages name it ("Panel", "Edit", ...).
  virtual std::string ClassName() const { return "Component"; }

  // Published properties: found by name without regard to case.
  std::vector<Property> Properties();
  const Property* FindProperty(std::vector<Property>& list, std::string_view name) const;
  bool SetStringProperty(std::string_view name, const std::string& value);
  std::string GetStringProperty(std::string_view name);

 protected:
  virtual void PublishProperties(std::vector<Property>& out);
  // Another component of the same owner is going away: drop references to it.
  virtual void ForgetReference(Component& gone) {}

 private:
  void Adopt(std::unique_ptr<Component> component, std::string name);
  void Removed(Component& gone);
  std::vector<std::unique_ptr<Component>>::iterator Owned(const Component& component);
  void IndexName(Component& component);
  void UnindexName(const Component& component);

  std::string name_;
  Component* owner_ = nullptr;
  std::intptr_t tag_ = 0;
  Component* tagComponent_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  // The named ones among them by their upper-cased names.
  std::unordered_map<std::string, Component*> byName_;
  mutable std::shared_ptr<void> liveness_;
  bool expired_ = false;
};

// A reference to a component that does not own it and reads null once it is destroyed, for
// objects that may outlive the windows they point at.
template <class T>
class ComponentRef {
 public:
  ComponentRef() = default;
  ComponentRef(T* component) : component_(component), life_(component ? component->Liveness() : std::weak_ptr<void>()) {}
  T* Get() const { return life_.expired() ? nullptr : component_; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  void Reset() { *this = ComponentRef(); }

 private:
  T* component_ = nullptr;
  std::weak_ptr<void> life_;
};

// Helpers for publishing properties.
Property StringProperty(std::string name, std::function<std::string()> get, std::function<void(const std::string&)> set);
Property StringListProperty(std::string name, std::function<std::string()> getCommaText);
Property IntegerProperty(std::string name, std::function<std::string()> get, std::function<void(const std::string&)> set);

}  // namespace vindra::ui
