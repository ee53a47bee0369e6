#pragma once
// A form's component tree as JSON, for black-box tests: every control with its class, name,
// bounds in form coordinates, visibility, enabled state, text and the items it shows.
#include <string>

#include <nlohmann/json.hpp>

namespace vindra::ui {

class Form;

nlohmann::json DumpComponents(Form& form);
// Writes the dump to a file (UTF-8 JSON, texts converted from the ANSI code page).
// Throws on failure.
void WriteComponentDump(Form& form, const std::string& path);

}  // namespace vindra::ui
