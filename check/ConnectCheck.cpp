// With --connect: each connection section is connected once, as the data module of the kind
// connects, and every search statement (with all its optional lines) and every list statement
// of the topics that use it is prepared on the database, never run.
#include <map>
#include <optional>
#include <regex>

#include "base/AnsiText.h"
#include "base/Failure.h"
#include "base/TextList.h"
#include "check/DescriptionContext.h"
#include "db/vdrDBTopic.h"
#include "db/vdrDB_ADO.h"
#include "db/vdrDB_IB.h"
#include "dbaccess/SqlParameters.h"
#include "search/vdrLookupStatement.h"

namespace vindra::check {
namespace {

// A database's message on one line: its lines joined by " / ".
std::string OneLine(std::string text) {
  std::string out;
  bool lineBreak = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      lineBreak = true;
      continue;
    }
    if (lineBreak && !out.empty()) out += " / ";
    lineBreak = false;
    out += c;
  }
  return out;
}

// The line of the statement that a message names ("line 3, column 7"), if any.
std::optional<int> StatementLineIn(const std::string& message) {
  static const std::regex kLine("line ([0-9]+), column", std::regex::icase);
  std::smatch match;
  if (!std::regex_search(message, match, kLine)) return std::nullopt;
  return ReadInteger(match[1].str());
}

// A list statement as the form runs it when a field it follows is left (its markers bound by
// the form's own binding), with 0 standing for that field's value; nullopt for a statement the
// form refuses (a marker inside an identifier, reported by the topic's own check).
std::optional<std::string> WithFieldsFilledIn(const std::string& sql, int fields, tDBSearchTopic& topic) {
  std::vector<std::pair<std::string, std::string>> values;
  for (int k = 1; k <= fields; ++k)
    if (sql.find("(:" + ParamName(k) + ")") != std::string::npos) values.emplace_back(ParamName(k), "0");
  const tLiteralParameters literals =
      topic.TypesLiteralParameters() ? tLiteralParameters::Typed : tLiteralParameters::Bare;
  try {
    return BindLookupMarkers(sql, values, literals, topic.SqlDialect()).Sql;
  } catch (const tLookupMarkerRefused&) {
    return std::nullopt;  // never run, so never prepared
  }
}

class tConnection {
 public:
  tConnection(tDescription& d, const tSection& section, std::string kind, tDBSearchTopic& topic)
      : d_(d), section_(section), kind_(std::move(kind)), topic_(topic) {
    try {
      session_ = kind_ == "IB" ? TIBData::NewSession(topic.GetDatabaseName(), topic.GetConnectionParams())
                               : TADOData::NewSession(topic.GetConnectionParams());
      session_->Connect();
      connected_ = true;
      d_.Report().Note(section_.Header, section_.Name, "connected (" + kind_ + "): " + session_->ConnectionText());
    } catch (...) {
      std::string message = "cannot connect (" + kind_ + "): " + OneLine(CurrentFailureMessage());
      if (session_ && !session_->ConnectionText().empty()) message += " [" + session_->ConnectionText() + "]";
      d_.Report().Error(section_.Header, section_.Name, message);
    }
  }
  ~tConnection() {
    if (session_) session_->Disconnect();
  }
  tConnection(const tConnection&) = delete;
  tConnection& operator=(const tConnection&) = delete;

  bool Connected() const { return connected_; }
  // The topic the connection was made for, which reads statements as every topic on it does.
  tDBSearchTopic& Topic() const { return topic_; }

  // The statement's own failure, or nothing when it prepares.
  std::optional<std::string> Prepare(const std::string& sql) {
    try {
      session_->OpenStatement();
      session_->Prepare(RewriteNamedParameters(sql, topic_.SqlDialect()).Sql);
      session_->Describe();
      return std::nullopt;
    } catch (...) {
      return OneLine(CurrentFailureMessage());
    }
  }

 private:
  tDescription& d_;
  const tSection& section_;
  std::string kind_;
  tDBSearchTopic& topic_;
  std::unique_ptr<tStatementSession> session_;
  bool connected_ = false;
};

class tStatementCheck {
 public:
  explicit tStatementCheck(tDescription& d) : d_(d) {}

  tDescriptionCounts Run() {
    for (const tSection* s : d_.ReadSections()) {
      const std::string kind = d_.KindOf(*s);
      if (!tDescription::IsDatabaseKind(kind)) continue;
      const tSection* connection = d_.Find(d_.DBDescription(*s).Connect.Value);
      if (!connection) continue;  // reported without connecting
      if (tConnection* c = ConnectionFor(*connection, kind, *s); c && c->Connected()) PrepareTopic(*c, *s);
    }
    counts_.Connections = static_cast<int>(connections_.size());
    return counts_;
  }

 private:
  // The connection is made once, with the database name and parameters as the kind reads
  // them for the first topic that names it.
  tConnection* ConnectionFor(const tSection& section, const std::string& kind, const tSection& topicSection) {
    auto key = std::make_pair(&section, kind);
    auto found = connections_.find(key);
    if (found == connections_.end()) {
      tDBSearchTopic* topic = d_.DBTopic(topicSection);
      if (!topic) return nullptr;
      found = connections_.emplace(key, std::make_unique<tConnection>(d_, section, kind, *topic)).first;
    }
    return found->second.get();
  }

  void PrepareTopic(tConnection& connection, const tSection& s) {
    const tDBTopicDescription& topic = d_.DBDescription(s);
    const int fields = static_cast<int>(topic.Params.size());
    TextList values;
    for (int n = 1; n <= fields; ++n) values.SetValue(ParamName(n), "x");
    const std::string statement = topic.StatementText();
    const std::string search = tDBSearchTopic::PrepareSQL(statement, values.CommaText());
    if (!statement.empty()) {
      ++counts_.Statements;
      if (std::optional<std::string> failure = connection.Prepare(search)) {
        // Every SQL<N> is line N of the statement, the dropped lines staying as empty ones.
        const tLine* line = s.Find("SQL" + std::to_string(StatementLineIn(*failure).value_or(1)));
        if (!line) line = s.Find("SQL1");
        d_.Report().Error(line->Number, s.Name, "the search statement fails: " + *failure);
      }
    }
    for (const tParamDescription& param : topic.Params) {
      const tLine& sql = param.SQL;
      if (param.LookupStatement().empty()) continue;
      const std::optional<std::string> list = WithFieldsFilledIn(sql.Value, fields, connection.Topic());
      if (!list) continue;
      ++counts_.Statements;
      if (std::optional<std::string> failure = connection.Prepare(*list))
        d_.Report().Error(sql.Number, s.Name, "the list statement fails: " + *failure);
    }
  }

  tDescription& d_;
  std::map<std::pair<const tSection*, std::string>, std::unique_ptr<tConnection>> connections_;
  tDescriptionCounts counts_;
};

}  // namespace

tDescriptionCounts CheckStatements(tDescription& d) { return tStatementCheck(d).Run(); }

}  // namespace vindra::check
