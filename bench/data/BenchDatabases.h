#pragma once
// The databases of the data-layer benchmarks: the same million rows of six columns (integer,
// decimal, date, two texts, a text that is mostly null) in SQLite and in Firebird, made once
// and kept between runs.
#include <string>

namespace vindra::bench {

inline constexpr int kRows = 1000000;

// Path of the SQLite file.
std::string SqliteRowsDatabase(const std::string& directory);
// "host:path" of the Firebird database; needs VINDRA_FB_PASSWORD.
std::string FirebirdRowsDatabase();
std::string FirebirdParams();

}  // namespace vindra::bench
