#pragma once
// The checks of a language file: its sections and keys against the message table and the
// components of the forms the plug-in translates. The plug-in's units must be loaded.
#include <memory>
#include <string>
#include <vector>

#include "check/Findings.h"

namespace vindra::ui {
class Form;
}

namespace vindra::check {

// A form the plug-in translates, under the section that holds its texts. The checker makes it
// on the headless backend to learn its components as they stand when it is translated.
struct tTranslatedForm {
  const char* Section;
  std::unique_ptr<ui::Form> (*Make)();
};
const std::vector<tTranslatedForm>& TranslatedForms();

// Checks the language file at `path` (named so in the findings) and adds what it finds.
void CheckLanguageFile(const std::string& path, tFindings& findings);

}  // namespace vindra::check
