#pragma once
// A description file written by the test into a fresh folder and checked there, with the
// plug-in's units loaded as the checker loads them. Findings are compared as text without the
// file's path: "LINE: error: [SECTION] message", in UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/AnsiText.h"
#include "check/DescriptionCheck.h"
#include "check/Findings.h"
#include "plugin/vdrUnits.h"
#include "tests/common/TempDir.h"

namespace vindra::test {

class CheckTest : public testing::Test {
 protected:
  void SetUp() override { LoadUnits(); }
  void TearDown() override { UnloadUnits(); }

  // The findings of a description file given in UTF-8 (written in code page 1251 unless `utf8`).
  std::vector<std::string> Check(const std::string& text, bool utf8 = false, bool connect = false) {
    const std::string path = dir.Write("Vindra.ini", utf8 ? text : Cp(text));
    check::tFindings findings;
    check::tDescriptionOptions options;
    options.Connect = connect;
    check::CheckDescription(path, options, findings);
    return Texts(findings, path);
  }

  // The findings without the file's path, the folder written as {dir}.
  std::vector<std::string> Texts(check::tFindings& findings, const std::string& path) {
    findings.SortByPlace();
    std::vector<std::string> texts;
    for (check::tFinding f : findings.Items()) {
      EXPECT_EQ(f.File, path);
      f.File.clear();
      std::string text = Cp1251ToUtf8(check::FormatFinding(f)).substr(1);
      for (size_t at; (at = text.find(dir.Path())) != std::string::npos;) text.replace(at, dir.Path().size(), "{dir}");
      texts.push_back(text.front() == ' ' ? text.substr(1) : text);
    }
    return texts;
  }

  TempDir dir;
};

}  // namespace vindra::test
