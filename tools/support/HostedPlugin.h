// The plug-in loaded into a tool that stands for the host: a host window, the plug-in's
// exports, a topic's call record, and the component dump of the plug-in's main window.
// Failures (no DLL, a missing export, no window) throw std::runtime_error.
#pragma once

#include <windows.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vindra::tools {

// Dispatches the messages in the thread's queue, and those they bring, without waiting.
void DispatchQueued();

// The component named `name` in a dump, searched depth first; nullptr when there is none.
const nlohmann::json* FindComponent(const nlohmann::json& dump, std::string_view name);

class tHostedPlugin {
 public:
  // Loads FOLDER\Vindra.dll and starts it for a new host window; the description file is
  // FOLDER\Vindra.ini.
  explicit tHostedPlugin(std::string folder);
  ~tHostedPlugin();
  tHostedPlugin(const tHostedPlugin&) = delete;
  tHostedPlugin& operator=(const tHostedPlugin&) = delete;

  // PluginCall with code 0 for the topic, as the host shows one.
  void ShowTopic(const std::string& topic);
  // The dump of the plug-in's main window ("MainVdrWindow"), found again when it has changed.
  nlohmann::json Dump();

 private:
  template <class F>
  F Export(const char* name);
  nlohmann::json DumpOf(HWND window) const;

  std::string folder_;
  HWND host_ = nullptr;
  HMODULE module_ = nullptr;
  HWND main_ = nullptr;
};

}  // namespace vindra::tools
