#pragma once
// The application window that the plug-in's top-level windows belong to: the host's window
// once PluginInit has adopted it.
namespace vindra::ui {

void* ApplicationHandle();
void SetApplicationHandle(void* handle);

}  // namespace vindra::ui
