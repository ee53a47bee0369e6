#include "ui/win32/SharedGdi.h"

#include "ui/Component.h"
#include "ui/win32/Win32Backend.h"

namespace vindra::ui::win32 {
namespace {

// The object in use under `key`, or a new one from `make`, which the pool then finds for the
// next user. Entries whose object has gone are dropped as new ones come, so the pool stays as
// small as the set of objects in use.
template <class Key, class Object, class Make>
std::shared_ptr<Object> Shared(std::map<Key, std::weak_ptr<Object>>& inUse, const Key& key, Make make) {
  if (auto found = inUse.find(key); found != inUse.end())
    if (std::shared_ptr<Object> object = found->second.lock()) return object;
  std::shared_ptr<Object> object = make();
  if (!object) return nullptr;
  std::erase_if(inUse, [](const auto& entry) { return entry.second.expired(); });
  inUse[key] = object;
  return object;
}

SharedGdiObject Owned(HGDIOBJ object, const char* what) {
  if (!object) throw UiError(std::string("Cannot create a GDI ") + what);
  return std::make_shared<const UniqueGdi>(object);
}

}  // namespace

SharedGdiObject GdiObjectPool::FontFor(const Font& font) {
  const FontKey key{font.Name(), font.Height(), font.Bold(), font.Italic(), font.CharSet()};
  return Shared(fonts_, key, [&] {
    UniqueGdi made = MakeFont(font);
    return Owned(made.Release(), "font");
  });
}

SharedGdiObject GdiObjectPool::SolidBrush(Color rgb) {
  return Shared(brushes_, rgb, [&] { return Owned(CreateSolidBrush(static_cast<COLORREF>(rgb)), "brush"); });
}

std::shared_ptr<GdiBitmap> GdiObjectPool::ResourceBitmap(const std::string& name) {
  return Shared(bitmaps_, name, [&]() -> std::shared_ptr<GdiBitmap> {
    std::wstring wide = Wide(name);
    auto bitmap = static_cast<HBITMAP>(LoadImageW(OwnModule(), wide.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap) return nullptr;
    return std::make_shared<GdiBitmap>(bitmap);
  });
}

}  // namespace vindra::ui::win32
