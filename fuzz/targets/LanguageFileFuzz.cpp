// Language files: any bytes load; every message the file names is replaced by its decoded
// value and the others keep their built-in text; a form's translation replaces items by
// position without adding or removing any and sets the file's character set on the form.
#include <cstdio>
#include <optional>
#include <memory>
#include <string>

#include "base/IniText.h"
#include "fuzz/FuzzCheck.h"
#include "support/uTranslatorStrings.h"
#include "support/uTranslatorWorks.h"
#include "tests/common/TempDir.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/headless/Headless.h"

namespace vindra {
namespace {

// Set up once per process: the headless toolkit, the message table and the file's place.
struct Environment {
  Environment() {
    uTranslatorStrings::Initialize();
    uTranslatorWorks::Initialize();
  }
  ui::HeadlessBackend backend;
  ui::ScopedBackend installed{backend};
  test::TempDir folder;
  tMessageTable defaults = [] {
    MessageTable().ResetToDefaults();
    return MessageTable();
  }();
};

std::string MessageKey(int n) {
  char key[8];
  std::snprintf(key, sizeof key, "%04d", n);
  return key;
}

void CheckDecoding(const IniText& file) {
  size_t budget = 200;  // lines per input: enough to meet every kind of value
  for (const IniSection& section : file.Sections()) {
    for (const std::string& line : section.lines) {
      if (budget-- == 0) return;
      std::string_view key = IniLineKey(line);
      if (key.empty()) continue;
      const std::string value = line.substr(key.size() + 1);
      const std::string decoded = DecodeLngValue(value);
      FUZZ_CHECK(decoded.size() <= value.size());
      FUZZ_CHECK(decoded.find("\\n") == std::string::npos && decoded.find("\\t") == std::string::npos);
    }
  }
}

void CheckMessages(const IniText& file, const tMessageTable& defaults) {
  const IniSection* messages = file.Find("Messages");
  for (int n = 1; n <= kMessageCount; ++n) {
    std::optional<std::string> value = messages ? LastValueOf(*messages, MessageKey(n)) : std::nullopt;
    FUZZ_CHECK(MessageTable()[n] == (value ? DecodeLngValue(*value) : defaults[n]));
  }
}

// A form with one control of every kind whose items the file can replace.
class TranslatedForm {
 public:
  TranslatedForm() {
    form_->SetName("FuzzForm");
    bar_.AddPanel(100, "p0");
    bar_.AddPanel(100, "p1");
    columns_.AddColumn("c0");
    columns_.AddColumn("c1");
    list_.Items().Assign({"l0", "l1"});
    combo_.Items().Assign({"a", "b", "c"});
    combo_.SetItemIndex(1);
    memo_.SetText("m0\r\nm1");
    Add<ui::Edit>("edt");
    Add<ui::Label>("lbl");
  }

  void TranslateAndCheck(unsigned char charSet) {
    TranslateForm(form_.get());
    FUZZ_CHECK(LanguageFile() == nullptr);  // discarded once the form is done
    FUZZ_CHECK(bar_.PanelCount() == 2 && columns_.ColumnCount() == 2);
    FUZZ_CHECK(list_.Items().Count() == 2 && combo_.Items().Count() == 3 && combo_.ItemIndex() == 1);
    FUZZ_CHECK(form_->GetFont().CharSet() == charSet);
    for (ui::Control* child : form_->Children()) FUZZ_CHECK(child->GetFont().CharSet() == charSet);
  }

 private:
  template <class T>
  T& Add(const char* name) {
    T& c = form_->Make<T>(name);
    c.SetParent(form_.get());
    return c;
  }

  std::unique_ptr<ui::Form> form_ = std::make_unique<ui::Form>();
  ui::StatusBar& bar_ = Add<ui::StatusBar>("sb");
  ui::ListView& columns_ = Add<ui::ListView>("lv");
  ui::ListBox& list_ = Add<ui::ListBox>("lb");
  ui::ComboBox& combo_ = Add<ui::ComboBox>("cb");
  ui::RichEdit& memo_ = Add<ui::RichEdit>("memo");
};

}  // namespace
}  // namespace vindra

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vindra;
  static Environment env;
  const std::string_view bytes = fuzz::AsText(data, size);
  // Read as the plug-in reads the file: a byte-order mark decides the encoding first.
  const IniText file = IniText::Parse(IniFileText(std::string(bytes)));
  CheckDecoding(file);

  MessageTable() = env.defaults;
  SetLanguageFile(env.folder.Write("Vindra.lng", bytes));
  CheckMessages(file, env.defaults);

  TranslatedForm form;
  form.TranslateAndCheck(LanguageCharSet(file));
  return 0;
}
