#ifndef TESTING_BROKER_RELAY_H_
#define TESTING_BROKER_RELAY_H_

#include <poll.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iterator>
#include <list>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/loopback.h"

namespace kiv::testing {

// A broker's address that leads to it over us: every frame is looked at before
// it is passed on, and a connection breaks where the test wants it to.
class BrokerRelay {
 public:
  enum class Sender { Client, Broker };
  struct Frame {
    Sender sender;
    int type;         // 1 method, 2 header, 3 body, 8 heartbeat
    unsigned method;  // class << 16 | method; 0 for other frames
  };
  static constexpr int kBody = 3;
  static constexpr unsigned kAcknowledge = 60u << 16 | 80u;

  // One client's connection.
  class Line {
   public:
    Line(int client, int broker) : ends_{client, broker} {}
    ~Line() {
      CutBroker();
      ::close(ends_[kClientEnd]);
    }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // The broker takes back what the client has not acknowledged.
    void CutBroker() {
      if (ends_[kBrokerEnd] >= 0) ::close(std::exchange(ends_[kBrokerEnd], -1));
    }
    // The client, which is in this process, can send nothing more, and can
    // still read what has come: as if a reset were on its way.
    void SilenceClient() const {
      const int port = PortOf(ends_[kClientEnd], ::getpeername);
      for (const auto& entry :
           std::filesystem::directory_iterator("/proc/self/fd")) {
        const int socket = std::stoi(entry.path().filename());
        if (PortOf(socket, ::getsockname) == port) ::shutdown(socket, SHUT_WR);
      }
    }

   private:
    friend class BrokerRelay;
    static constexpr std::size_t kClientEnd = 0, kBrokerEnd = 1;

    std::array<int, 2> ends_;
    // What came from either end and is no whole frame yet.
    std::array<std::string, 2> pieces_;
    bool has_greeted_ = false;
  };

  // Asked of every frame, on the relay's thread. False: the frame is dropped,
  // and both ends find the connection closed.
  using Rule = std::function<bool(const Frame& frame, Line& line)>;

  BrokerRelay(int broker_port, Rule rule)
      : broker_port_(broker_port),
        rule_(std::move(rule)),
        port_(listener_.Bind()) {
    if (::listen(listener_.Get(), 8) != 0) throw std::runtime_error("no relay");
    thread_ = std::thread([this] { Run(); });
  }
  ~BrokerRelay() {
    is_over_ = true;
    ::shutdown(listener_.Get(), SHUT_RDWR);  // wakes the thread
    thread_.join();
  }

  std::string Url() const {
    return "amqp://guest:guest@127.0.0.1:" + std::to_string(port_);
  }

 private:
  static constexpr std::size_t kFrameHeadBytes = 7;

  template <class Ask>
  static int PortOf(int socket, Ask ask) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    const bool is_known =
        ask(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
        address.sin_family == AF_INET;
    return is_known ? ntohs(address.sin_port) : -1;
  }
  static unsigned Number(const std::string& bytes, std::size_t at) {
    unsigned number = 0;
    for (std::size_t i = at; i < at + 4; ++i)
      number = number << 8 | static_cast<unsigned char>(bytes[i]);
    return number;
  }
  // The first bytes of what came from one end, to the other.
  static bool Pass(Line& line, std::size_t from, std::size_t size) {
    std::string& piece = line.pieces_[from];
    while (size > 0) {
      const ssize_t sent =
          ::send(line.ends_[1 - from], piece.data(), size, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      piece.erase(0, static_cast<std::size_t>(sent));
      size -= static_cast<std::size_t>(sent);
    }
    return true;
  }

  void Run() {
    while (!is_over_) {
      std::vector<pollfd> watched{{listener_.Get(), POLLIN, 0}};
      for (const Line& line : lines_)
        for (const int end : line.ends_) watched.push_back({end, POLLIN, 0});
      if (::poll(watched.data(), watched.size(), -1) < 0 || is_over_) continue;
      std::size_t next = 1;
      lines_.remove_if([&](Line& line) {
        const short client = watched[next++].revents;
        const short broker = watched[next++].revents;
        return (client != 0 && !Carry(line, Line::kClientEnd)) ||
               (broker != 0 && !Carry(line, Line::kBrokerEnd));
      });
      if (watched[0].revents != 0) Accept();
    }
    lines_.clear();
  }

  void Accept() {
    const int client =
        ::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    LoopbackSocket broker;
    if (broker.Connect(broker_port_))
      lines_.emplace_back(client, broker.Release());
    else
      ::close(client);
  }

  // False: the line is at its end.
  bool Carry(Line& line, std::size_t from) {
    char bytes[1 << 16];
    const ssize_t size = ::recv(line.ends_[from], bytes, sizeof bytes, 0);
    if (size <= 0) return false;
    std::string& piece = line.pieces_[from];
    piece.append(bytes, static_cast<std::size_t>(size));
    const bool is_client = from == Line::kClientEnd;
    if (is_client && !line.has_greeted_) {
      if (piece.size() < 8) return true;
      if (!Pass(line, from, 8)) return false;
      line.has_greeted_ = true;
    }
    while (piece.size() >= kFrameHeadBytes) {
      const std::size_t whole = kFrameHeadBytes + Number(piece, 3) + 1;
      if (piece.size() < whole) return true;
      const int type = static_cast<unsigned char>(piece[0]);
      const Frame frame{is_client ? Sender::Client : Sender::Broker, type,
                        type == 1 ? Number(piece, kFrameHeadBytes) : 0};
      if (!rule_(frame, line) || !Pass(line, from, whole)) return false;
    }
    return true;
  }

  const int broker_port_;
  const Rule rule_;
  const LoopbackSocket listener_;
  const int port_;
  std::list<Line> lines_;
  std::atomic<bool> is_over_ = false;
  std::thread thread_;
};

}  // namespace kiv::testing

#endif  // TESTING_BROKER_RELAY_H_
