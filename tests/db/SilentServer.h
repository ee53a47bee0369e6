#pragma once
// A database server that hangs: a TCP socket on loopback that accepts every connection and
// never answers, so a client connecting to it waits until its own timeout or until it is let go.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vindra::test {

// A loopback port that nothing listens on: one the system just gave out and took back, so a
// client connecting to it is refused at once.
inline int UnusedLoopbackPort() {
  int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (probe >= 0) close(probe);
  if (!bound) throw std::runtime_error("no loopback port to be had");
  return ntohs(address.sin_port);
}

class SilentServer {
 public:
  SilentServer() : listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("the silent server cannot listen");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptAll(); });
  }
  ~SilentServer() { Close(); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int Port() const { return port_; }
  // "127.0.0.1/PORT:name", a Firebird database name on this server.
  std::string Database() const { return "127.0.0.1/" + std::to_string(port_) + ":nothing.fdb"; }

  // Waits until a client has connected: it is then waiting for an answer that never comes.
  bool WaitForClient(std::chrono::milliseconds patience = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return accepted_.wait_for(lock, patience, [this] { return !clients_.empty(); });
  }

  // Whether the first client still holds its connection (what it sent is read and dropped).
  bool ClientStillWaiting() {
    std::lock_guard lock(mutex_);
    if (clients_.empty()) return false;
    char buffer[4096];
    for (;;) {
      ssize_t n = recv(clients_.front(), buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) continue;
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }

  // Closes the listener and every connection: the waiting clients see the connection end.
  void Close() {
    if (listener_ < 0) return;
    shutdown(listener_, SHUT_RDWR);  // wakes the acceptor
    acceptor_.join();
    close(listener_);
    listener_ = -1;
    std::lock_guard lock(mutex_);
    for (int client : clients_) close(client);
    clients_.clear();
  }

 private:
  void AcceptAll() {
    for (;;) {
      int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      std::lock_guard lock(mutex_);
      clients_.push_back(client);
      accepted_.notify_all();
    }
  }

  int listener_;
  int port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable accepted_;
  std::vector<int> clients_;
};

}  // namespace vindra::test
