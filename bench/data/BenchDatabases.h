#pragma once
// The databases of the data-layer benchmarks: the same million rows of six columns (integer,
// decimal, date, two texts, a text that is mostly null) in SQLite and in Firebird, made once
// and kept between runs.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vindra::bench {

inline constexpr int kRows = 1000000;

// Path of the SQLite file.
std::string SqliteRowsDatabase(const std::string& directory);
// "host:path" of the Firebird database; needs VINDRA_FB_PASSWORD.
std::string FirebirdRowsDatabase();
std::string FirebirdParams();

// The statement that reads every row, and one to read it with.
inline constexpr const char* kSelect = "SELECT ID, AMOUNT, D, NAME, CITY, NOTE FROM T";

// A bare ODBC loop over the six columns of `select`: connects with the ODBC connection string,
// runs the statement and reads the rows with the driver's own calls, `maxRows` at most.
// Returns the rows read.
std::size_t BareOdbcFetch(const std::string& odbc, const char* select = kSelect, std::size_t maxRows = SIZE_MAX);

}  // namespace vindra::bench
