#pragma once
// What a search asks for and how it ended, told one way: its rows, its failure (at which step,
// with the driver's SQLSTATE, code and text), or its cancel, and how long it took.
#include <cstdint>
#include <string>

namespace vindra {

struct tSearchRequest {
  std::string DatabaseName;
  std::string ConnectionParams;
  std::string Sql;
  std::string Values;  // comma text of name=value items
};

enum class tSearchEnd { Rows, Failed, Cancelled };

// Where a failed search stopped.
enum class tSearchStep { Connect, Prepare, Execute, Fetch };

struct tSearchFailure {
  tSearchStep Step = tSearchStep::Connect;
  std::string SqlState;  // five characters, or empty when the driver gave none
  std::int64_t NativeCode = 0;
  std::string Text;  // the driver's whole text, no password value in it
};

struct tSearchOutcome {
  tSearchEnd End = tSearchEnd::Rows;
  // The module's result code as FillDataSet gives it: the rows found, or a negative code. For a
  // search the user stopped, the rows that came before the stop and stay shown.
  int Code = 0;
  tSearchFailure Failure;  // when End is Failed
  // Milliseconds plus one; 0 when the search ended before its statement.
  int DurationMs = 0;
  // A bounded call (a lookup) met more rows than its bound: it holds the first ones.
  bool Cut = false;

  bool HasRows() const { return End == tSearchEnd::Rows; }
};

// "connect", "prepare", "execute", "fetch".
const char* SearchStepName(tSearchStep step);

// The one text the status line shows for an ended search, from the message table:
// - "Найдено записей: N";
// - "Запрос прерван!" when it was cancelled, and "Найдено записей: N" after it for the N rows
//   that came before and stay shown;
// - "Ошибка: " and why when the server could not be reached, refused the login or was lost
//   (by the SQLSTATE's class);
// - else "Ошибка: " and the first telling line of the driver's text when it failed (Firebird's
//   generic heads such as "Dynamic SQL Error" passed over, see docs/design.md; the code's own
//   text when the driver gave none).
std::string SearchStatusText(const tSearchOutcome& outcome);

}  // namespace vindra
