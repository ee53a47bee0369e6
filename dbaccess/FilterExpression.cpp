/*
 * Compiles a filter text into a tree of nodes and holds the helpers that write names and values in
 * the form the text needs. tFilterParser reads one token ahead and goes down from "or" lists to
 * "and" lists to single comparisons, which resolve their field in the data set and become leaf
 * nodes. Evaluate then runs from the root: a junction lets its parts fill byte vectors of one
 * entry a row and merges them. Leaf nodes refer to the data set's columns without owning them, so
 * the tree must not be used once those columns are gone.
 */
#include "dbaccess/FilterExpression.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "base/AnsiText.h"
#include "dbaccess/CellText.h"
#include "dbaccess/DataSet.h"
#include "dbaccess/DataSetError.h"

namespace vindra {
namespace {

// ---------------------------------------------------------------- tree

// Conditions joined by one operator, held side by side rather than as a chain of pairs, so
// that a long list of conditions costs no depth of recursion when evaluated or destroyed.
template <bool IsAnd>
class tJunctionNode : public tFilterNode {
 public:
  explicit tJunctionNode(std::unique_ptr<tFilterNode> first) { parts_.push_back(std::move(first)); }
  void Add(std::unique_ptr<tFilterNode> part) { parts_.push_back(std::move(part)); }
  // The first part writes straight into pass, the later ones into one scratch vector of the same
  // size. There is no short cut: later parts scan their columns even when the result is already
  // settled for the rows.
  void Evaluate(std::vector<char>& pass) const override {
    parts_.front()->Evaluate(pass);
    std::vector<char> other(pass.size());
    for (size_t p = 1; p < parts_.size(); ++p) {
      parts_[p]->Evaluate(other);
      // The bytes are combined bitwise, so a node must write the same nonzero value for a pass as
      // the others: 1 & 2 would give 0 and lose the row.
      for (size_t i = 0; i < pass.size(); ++i) pass[i] = IsAnd ? (pass[i] & other[i]) : (pass[i] | other[i]);
    }
  }

 private:
  std::vector<std::unique_ptr<tFilterNode>> parts_;
};
using tAndNode = tJunctionNode<true>;
using tOrNode = tJunctionNode<false>;

class tIsNullNode : public tFilterNode {
 public:
  explicit tIsNullNode(const tColumn& column) : column_(column) {}
  void Evaluate(std::vector<char>& pass) const override { column_.MarkNull(pass); }

 private:
  const tColumn& column_;
};

class tTextEqualsNode : public tFilterNode {
 public:
  tTextEqualsNode(const tColumn& column, std::string value, bool ignoreCase)
      : column_(column), value_(std::move(value)), ignoreCase_(ignoreCase) {}
  void Evaluate(std::vector<char>& pass) const override {
    if (ignoreCase_) column_.MarkTextSameText(value_, pass);
    else column_.MarkTextEquals(value_, pass);
  }

 private:
  const tColumn& column_;
  std::string value_;
  bool ignoreCase_;
};

// Whole numbers compare by value, but only a literal written exactly as the cell would be
// ("7", not "07" or "7.0") can equal a cell's text.
class tIntegerEqualsNode : public tFilterNode {
 public:
  tIntegerEqualsNode(const tColumn& column, std::int64_t value) : column_(column), value_(value) {}
  void Evaluate(std::vector<char>& pass) const override { column_.MarkNumberEquals(value_, pass); }

 private:
  const tColumn& column_;
  std::int64_t value_;
};

// Stands for a comparison no cell can meet. It still has to overwrite pass, since a junction's
// scratch vector holds the results of the part before.
class tNeverNode : public tFilterNode {
 public:
  void Evaluate(std::vector<char>& pass) const override { std::fill(pass.begin(), pass.end(), 0); }
};

// Other types: each cell's text is composed and compared.
class tCellTextEqualsNode : public tFilterNode {
 public:
  tCellTextEqualsNode(const tColumn& column, std::string value, bool ignoreCase)
      : column_(column), value_(std::move(value)), ignoreCase_(ignoreCase) {}
  // Writes one entry for each row of the column, so pass must be at least that long. The null test
  // keeps a null cell from equalling a value, even an empty one.
  void Evaluate(std::vector<char>& pass) const override {
    std::string text;
    for (size_t row = 0; row < column_.Size(); ++row) {
      text.clear();
      column_.AppendCellText(row, text);
      pass[row] = !column_.IsNull(row) && (ignoreCase_ ? SameText(text, value_) : text == value_);
    }
  }

 private:
  const tColumn& column_;
  std::string value_;
  bool ignoreCase_;
};

// Picks the cheapest comparison the column type allows. Letter case is not passed on for integers,
// where it has no meaning.
std::unique_ptr<tFilterNode> MakeEquals(const tColumn& column, std::string value, unsigned options) {
  const bool ignoreCase = (options & foCaseInsensitive) != 0;
  if (IsTextType(column.Type())) return std::make_unique<tTextEqualsNode>(column, std::move(value), ignoreCase);
  if (column.Type() == tFieldType::Integer) {
    std::int64_t number = 0;
    auto r = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole value must be a number within 64 bits. "12a" stops at the "a", and "" or a number
    // out of range gives an error code; these make a condition that matches nothing, not a failed
    // parse.
    if (r.ec != std::errc() || r.ptr != value.data() + value.size()) return std::make_unique<tNeverNode>();
    std::string canonical;
    AppendIntegerText(number, canonical);
    // from_chars reads "07" as 7, so the number is written back and compared with the value to
    // turn such spellings away.
    if (canonical != value) return std::make_unique<tNeverNode>();
    return std::make_unique<tIntegerEqualsNode>(column, number);
  }
  return std::make_unique<tCellTextEqualsNode>(column, std::move(value), ignoreCase);
}

// ---------------------------------------------------------------- parser

enum class tTokenKind { End, Field, Name, String, Equals, LeftParen, RightParen };

struct tToken {
  tTokenKind Kind = tTokenKind::End;
  std::string Text;
  // Offset of the token's first character, counted from 0.
  size_t Position = 0;
};

// token_ is the next token not yet consumed, and each parse method leaves it at the first token
// after its own part. A failure throws at once, so no state is restored after one.
class tFilterParser {
 public:
  tFilterParser(std::string_view text, const tDataSet& dataSet, unsigned options)
      : text_(text), dataSet_(dataSet), options_(options) {
    // Loads the first token, so a bad first character already throws from the constructor.
    Advance();
  }

  std::unique_ptr<tFilterNode> ParseAll() {
    auto node = ParseCondition();
    // A condition ends at the first token it cannot use. Without this check the rest, such as a
    // stray ")", would be ignored silently.
    if (token_.Kind != tTokenKind::End) Fail("unexpected '" + token_.Text + "'");
    return node;
  }

 private:
  // "or" binds loosest because its operands are whole terms: a or b and c becomes or(a, and(b,
  // c)). A lone term is returned as it is, with no junction around it.
  std::unique_ptr<tFilterNode> ParseCondition() {
    auto node = ParseTerm();
    if (!IsKeyword("or")) return node;
    auto junction = std::make_unique<tOrNode>(std::move(node));
    while (IsKeyword("or")) {
      Advance();
      junction->Add(ParseTerm());
    }
    return junction;
  }

  std::unique_ptr<tFilterNode> ParseTerm() {
    auto node = ParseFactor();
    if (!IsKeyword("and")) return node;
    auto junction = std::make_unique<tAndNode>(std::move(node));
    while (IsKeyword("and")) {
      Advance();
      junction->Add(ParseFactor());
    }
    return junction;
  }

  std::unique_ptr<tFilterNode> ParseFactor() {
    if (token_.Kind == tTokenKind::LeftParen) {
      // Each bracket costs the parser and the tree a level of recursion: the stack, not the
      // text, would otherwise set the limit.
      if (++depth_ > kMaxFilterNesting) Fail("brackets nested deeper than " + std::to_string(kMaxFilterNesting));
      Advance();
      auto node = ParseCondition();
      Expect(tTokenKind::RightParen, "')'");
      // Only brackets still open count, so "(a) and (b)" reaches depth 1, not 2.
      --depth_;
      return node;
    }
    // Keywords are not reserved: in this place a plain "or" or "is" is looked up as a field name.
    if (token_.Kind != tTokenKind::Field && token_.Kind != tTokenKind::Name) Fail("a field name expected");
    const tField* field = dataSet_.FindField(token_.Text);
    if (!field) Fail("field '" + token_.Text + "' not found");
    Advance();
    if (token_.Kind == tTokenKind::Equals) {
      Advance();
      if (token_.Kind != tTokenKind::String) Fail("a quoted text expected");
      // Copied before Advance, which replaces token_.
      std::string value = token_.Text;
      Advance();
      return MakeEquals(field->Column(), std::move(value), options_);
    }
    if (IsKeyword("is")) {
      Advance();
      if (!IsKeyword("null")) Fail("NULL expected");
      Advance();
      return std::make_unique<tIsNullNode>(field->Column());
    }
    Fail("'=' or 'is NULL' expected");
  }

  // Only an unbracketed name can be a keyword, so [and] stays a field.
  bool IsKeyword(std::string_view word) const { return token_.Kind == tTokenKind::Name && SameText(token_.Text, word); }

  void Expect(tTokenKind kind, const char* what) {
    if (token_.Kind != kind) Fail(std::string(what) + " expected");
    Advance();
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw tDataSetError("Filter expression: " + what + " at position " + std::to_string(token_.Position + 1));
  }

  void Advance() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    token_ = tToken{};
    // Set before the token is read, so a missing closing quote or bracket is reported where the
    // token opens: for A = 'x the message says position 5.
    token_.Position = pos_;
    if (pos_ >= text_.size()) return;
    char c = text_[pos_];
    if (c == '(' || c == ')' || c == '=') {
      token_.Kind = c == '(' ? tTokenKind::LeftParen : c == ')' ? tTokenKind::RightParen : tTokenKind::Equals;
      token_.Text = std::string(1, c);
      ++pos_;
    } else if (c == '[') {
      ReadBracketedName();
    } else if (c == '\'') {
      ReadQuoted();
    } else if (IsNameChar(c)) {
      size_t start = pos_;
      while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
      token_.Kind = tTokenKind::Name;
      token_.Text = std::string(text_.substr(start, pos_ - start));
    } else {
      token_.Text = std::string(1, c);
      Fail("unexpected '" + token_.Text + "'");
    }
  }

  // A "]" doubled inside the brackets stands for one.
  void ReadBracketedName() {
    std::string name;
    // For [a]]b] the first search stops at offset 2, sees a second "]" behind it, adds "a]" and
    // goes on from offset 4; the next stops at 5 and the name is a]b.
    for (size_t at = pos_ + 1;;) {
      const size_t close = text_.find(']', at);
      if (close == std::string_view::npos) Fail("']' missing");
      name.append(text_.substr(at, close - at));
      if (close + 1 < text_.size() && text_[close + 1] == ']') {
        name.push_back(']');
        at = close + 2;
        continue;
      }
      pos_ = close + 1;
      break;
    }
    token_.Kind = tTokenKind::Field;
    token_.Text = std::move(name);
  }

  // Entered with pos_ on the opening quote. 'it''s' gives it's, and '' alone gives an empty value,
  // which is valid.
  void ReadQuoted() {
    ++pos_;
    std::string value;
    for (;;) {
      if (pos_ >= text_.size()) Fail("closing quote missing");
      if (text_[pos_] == '\'') {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
          value.push_back('\'');
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      value.push_back(text_[pos_++]);
    }
    token_.Kind = tTokenKind::String;
    token_.Text = std::move(value);
  }

  static bool IsNameChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as letters, so names in national alphabets need no brackets; the
    // cast to unsigned matters where char is signed. A name with a blank or a dot does need them.
    return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' ||
           u == '$';
  }

  std::string_view text_;
  const tDataSet& dataSet_;
  unsigned options_;
  size_t pos_ = 0;
  int depth_ = 0;
  tToken token_;
};

}  // namespace

// The parser only views the text, while the nodes keep their own copies of the values, so the text
// may go once this returns.
std::unique_ptr<tFilterNode> CompileFilter(std::string_view text, const tDataSet& dataSet, unsigned options) {
  return tFilterParser(text, dataSet, options).ParseAll();
}

namespace {
// Only the closing character is doubled, as it alone could end the token early: a]b becomes
// [a]]b], while a "[" inside stays single. The parser's readers undo exactly this.
std::string Enclosed(std::string_view text, char open, char close) {
  std::string out(1, open);
  for (char c : text) {
    out.push_back(c);
    if (c == close) out.push_back(c);
  }
  out.push_back(close);
  return out;
}
}  // namespace

std::string FilterFieldName(std::string_view name) { return Enclosed(name, '[', ']'); }

// A quote at the very start is doubled like the others: 's becomes '''s'.
std::string FilterQuotedText(std::string_view text) { return Enclosed(text, '\'', '\''); }

}  // namespace vindra
