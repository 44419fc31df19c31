#include "kiv/file_system.h"
#include "mq/amqp_store.h"
#include "mq/message_store.h"
#include "mq/sqlite_store.h"
#include "port/environment.h"

namespace kiv::mq {
namespace {

// The folder conf lies beside it.
std::string QueueFolder() {
  FileSystemPath folder = FileSystem::current_path().branch_path();
  folder /= FileSystemPath("queues");
  return folder.string();
}

}  // namespace

std::unique_ptr<MessageStores> MessageStores::Choose(std::string& reason) {
  std::string url;
  if (!port::GetEnvironmentUtf8("KIV_MSMQ_URL", url) || url.empty())
    return std::make_unique<SqliteStores>(QueueFolder());
  AmqpAddress address;
  if (AmqpAddress::Parse(url, address))
    return std::make_unique<AmqpStores>(address);
  reason =
      "KIV_MSMQ_URL is not understood: write "
      "amqp://user:password@host:port/vhost, or nothing for queues in files";
  return nullptr;
}

}  // namespace kiv::mq
