/*
 * Builds connection text for a Firebird server from environment variables, creates test databases
 * on demand, and probes, stops or starts the server. Database() reuses a finished file when one
 * exists; otherwise it runs a generated script through isql-fb and publishes the result by
 * renaming it. No state is kept between calls: the environment and the files on disk decide each
 * outcome.
 */
#include "tests/db/FirebirdFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "tests/db/ScratchDir.h"
#include "tests/common/TempDir.h"

namespace vindra::test {

std::string FirebirdServer::Host() {
  const char* host = std::getenv("VINDRA_FB_HOST");
  // A variable that is set but empty counts as unset.
  return host && *host ? host : "127.0.0.1";
}

std::string FirebirdServer::Password() {
  const char* password = std::getenv("VINDRA_FB_PASSWORD");
  return password ? password : "";
}

std::string FirebirdServer::Params(const std::string& lcCtype) {
  return "user_name=SYSDBA,password=" + Password() + ",lc_ctype=" + lcCtype;
}

std::string FirebirdServer::Database(const std::string& name, const std::string& charset, const std::string& ddl) {
  if (Password().empty()) throw std::runtime_error("VINDRA_FB_PASSWORD is not set: run the suites through scripts/test");
  const char* dataDir = std::getenv("VINDRA_FB_DATA_DIR");
  std::string dir = dataDir && *dataDir ? dataDir : "/var/lib/firebird/3.0/data";
  char digest[32];
  // The character set is hashed with the script, so one name under WIN1251 and UTF8 gives two
  // files.
  std::snprintf(digest, sizeof digest, "%016zx", std::hash<std::string>{}(charset + "\n" + ddl));
  std::string path = dir + "/vindra_" + name + "_" + digest + ".fdb";
  if (std::filesystem::exists(path)) return Host() + ":" + path;

  // Made under a temporary name and renamed when complete, so a failed run leaves no half database.
  std::string building = path + ".building";
  // CREATE DATABASE refuses an existing file, so a leftover from an interrupted run must go first;
  // remove() accepts a missing one.
  std::filesystem::remove(building);
  ScratchDir scratch;
  std::string script = "SET NAMES UTF8;\nCREATE DATABASE '" + Host() + ":" + building + "' USER 'SYSDBA' PASSWORD '" +
                       Password() + "' DEFAULT CHARACTER SET " + charset + ";\n" + ddl + "\nCOMMIT;\n";
  std::string scriptFile = scratch.Write("create.sql", script);
  std::string command = "isql-fb -q -b -i '" + scriptFile + "' > '" + scratch.File("out.txt") + "' 2>&1";
  // With -b, isql-fb stops at the first error and exits nonzero, so a partly run script never
  // reaches the rename.
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("isql-fb could not create " + path + ":\n" + Slurp(scratch.File("out.txt")));
  std::filesystem::rename(building, path);
  return Host() + ":" + path;
}

bool FirebirdServer::Listening() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(3050);
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return ok;
}

void FirebirdServer::Stop() {
  if (std::system("service firebird3.0 stop > /dev/null 2>&1") != 0) throw std::runtime_error("cannot stop Firebird");
}

void FirebirdServer::Start() {
  if (std::system("service firebird3.0 start > /dev/null 2>&1") != 0) throw std::runtime_error("cannot start Firebird");
  // Up to 100 pauses of 100 ms, about ten seconds; the probe after the loop tells success from
  // running out of tries.
  for (int i = 0; i < 100 && !Listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!Listening()) throw std::runtime_error("Firebird does not listen after starting");
}

}  // namespace vindra::test
