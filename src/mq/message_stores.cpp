#include "mq/amqp_store.h"
#include "mq/message_store.h"
#include "mq/service_path.h"
#include "mq/sqlite_store.h"
#include "port/environment.h"

namespace kiv::mq {
std::unique_ptr<MessageStores> MessageStores::Choose(std::string& reason) {
  std::string url;
  if (!port::GetEnvironmentUtf8("KIV_MSMQ_URL", url) || url.empty())
    return std::make_unique<SqliteStores>(ServicePath("queues").string());
  AmqpAddress address;
  if (AmqpAddress::Parse(url, address))
    return std::make_unique<AmqpStores>(address);
  reason =
      "KIV_MSMQ_URL is not understood: write "
      "amqp://user:password@host:port/vhost, or nothing for queues in files";
  return nullptr;
}

}  // namespace kiv::mq
