#ifndef MQ_AMQP_ADDRESS_H_
#define MQ_AMQP_ADDRESS_H_

#include <string>

namespace kiv::mq {

// A broker: amqp://user:password@host:port/vhost, or amqps:// for TLS. What is
// left out is guest:guest, 5672 (5671 with TLS) and the vhost "/". All UTF-8.
struct AmqpAddress {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  std::string vhost;
  bool is_tls = false;

  // False for anything else. Why is not said: it would quote the URL.
  static bool Parse(const std::string& url, AmqpAddress& out);

  // With *** for who logs in.
  std::string Masked() const;
  // A text that the broker sent, without the password, should it quote it.
  std::string Masked(std::string text) const;
};

}  // namespace kiv::mq

#endif  // MQ_AMQP_ADDRESS_H_
