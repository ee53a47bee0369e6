#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The leak checker stops the process at exit to scan it, and reading the thread-local storage
// of the Firebird client and the ODBC driver manager, which those libraries have given back,
// made its tracer crash now and then after every test had passed ("Tracer caught signal 11").
// Without tracking that storage the scan is sound; heap leaks are found as before.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
// psqlODBC loses the record of a failed statement (336 bytes, seen in a bare program that only
// runs one such statement and frees every handle), and OpenSSL's state, which the drivers of
// the PostgreSQL and MariaDB servers set up for their connections, is lost now and then when
// the driver manager unloads a driver before the process ends (a loaded machine, a search
// stopped while it connects): the drivers' own leaks are not ours to find.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:psqlodbcw.so\nleak:psqlodbca.so\nleak:libcrypto.so\n";
}
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
