#pragma once
// Peers of the Win32 backend: one window per window-backed control.
#include <memory>

#include "ui/Backend.h"

namespace vindra::ui::win32 {

// Registers the toolkit's own window classes and makes peers by the control's kind.
std::unique_ptr<PeerFactory> MakePeerFactory();

}  // namespace vindra::ui::win32
