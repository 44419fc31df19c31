// The queue kind "msmq" as its users see it, on files.
#include "kiv/mq/msmq_queue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kiv/mq/factory.h"
#include "mq/message_store.h"
#include "port/clock.h"
#include "testing/eventually.h"
#include "testing/service_folder.h"
#include "testing/test_processor.h"
#include "util/runtime.h"

namespace kiv::mq {
namespace {

using testing::ServiceFolder;
using testing::TestConfig;
using testing::TestProcessor;

constexpr int kReceive = QueueInfo::ACCESS_RECEIVE;
constexpr int kSend = QueueInfo::ACCESS_SEND;
constexpr int kPeek = QueueInfo::ACCESS_PEEK;

// [错误] mq:
constexpr char kError[] = "[\xB4\xED\xCE\xF3] mq: ";

class Msmq : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartValues(); }
  static void TearDownTestSuite() { StopValues(); }
  ~Msmq() override { ::unsetenv("KIV_MSMQ_URL"); }

  std::shared_ptr<MsmqQueue> Open(int access) {
    auto queue = queues_.OpenQueue("orders", access);
    EXPECT_NE(queue, nullptr) << queues_.LastError();
    return queue;
  }

  const ServiceFolder service_;
  MsmqQueueInfo queues_;
};

TEST_F(Msmq, LiesBesideConfAndIsNotMadeByOpening) {
  EXPECT_EQ(queues_.Place(), (service_.path() / "queues").string());
  EXPECT_EQ(queues_.Open("orders", kPeek, 0), nullptr);
  EXPECT_EQ(queues_.LastError(), "there is no such queue");
  EXPECT_TRUE(service_.log.Has(
      std::string(kError) +
      "MsmqQueueInfo::Open Failed: 'orders': there is no such queue"));
  EXPECT_FALSE(std::filesystem::exists("../queues"));
  EXPECT_TRUE(queues_.Create("orders", nullptr, false));
  EXPECT_TRUE(queues_.Create("b/c", "label", true));
  EXPECT_NE(queues_.Open("orders", kPeek, 0), nullptr);
  EXPECT_EQ(queues_.LastError(), "");
  std::vector<std::string> names;
  EXPECT_TRUE(queues_.List(names));
  EXPECT_EQ(names, (std::vector<std::string>{"b/c", "orders"}));
  EXPECT_TRUE(queues_.Delete("b/c"));
  EXPECT_FALSE(queues_.Delete("b/c"));
  EXPECT_TRUE(queues_.List(names));
  EXPECT_EQ(names.size(), 1u);
}

TEST_F(Msmq, GivesWhatItsAccessAllows) {
  ASSERT_TRUE(queues_.Create("orders", nullptr, false));
  ASSERT_TRUE(Open(kSend)->Send("one"));
  ASSERT_TRUE(Open(kSend)->Send("two"));
  std::string body;
  const auto peeker = Open(kPeek);
  for (int i = 0; i < 2; ++i) {
    const auto message = peeker->Receive();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->GetBody(body));
    EXPECT_EQ(body, "one");
  }
  EXPECT_FALSE(peeker->Send("x"));
  unsigned long long removed = 7;
  EXPECT_FALSE(peeker->Purge(removed));
  EXPECT_EQ(removed, 7u);
  EXPECT_EQ(peeker->LastError(), "the queue is not opened to receive");
  const auto receiver = Open(kReceive);
  for (const char* const expected : {"one", "two"}) {
    const auto message = receiver->Receive();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->GetBody(body));
    EXPECT_EQ(body, expected);
  }
  EXPECT_EQ(receiver->Receive(), nullptr);
  EXPECT_EQ(receiver->LastError(), "");
  EXPECT_EQ(Open(kSend)->Receive(), nullptr);
  EXPECT_EQ(Open(kSend)->Peek(), nullptr);
  for (const int access : {0, 3, 0x80})
    EXPECT_EQ(queues_.Open("orders", access, 0), nullptr) << access;
  EXPECT_EQ(queues_.Open("orders", kReceive, 1), nullptr);
}

TEST_F(Msmq, MessagesTellTheirLabelIdAndLocalTime) {
  class NoonClock final : public port::Clock {
    long long UnixTicks() const override { return 17'000'000'001'230'000; }
    bool LocalTime(std::time_t second, std::tm& out) const override {
      second += 8 * 3600;
      return ::gmtime_r(&second, &out) != nullptr;
    }
  };
  const NoonClock clock;
  const port::ClockOverride noon(clock);
  ASSERT_TRUE(queues_.Create("orders", nullptr, false));
  const std::string label = "\xB6\xA9\xB5\xA5";  // 订单
  ASSERT_TRUE(Open(kSend)->Send("body", label));
  unsigned long long messages = 0;
  DateTime oldest;
  ASSERT_TRUE(Open(kPeek)->Count(messages, oldest));
  EXPECT_EQ(messages, 1u);
  const auto message = Open(kReceive)->ReceiveMessage();
  ASSERT_NE(message, nullptr);
  std::string text;
  EXPECT_TRUE(message->GetLabel(text));
  EXPECT_EQ(text, label);
  EXPECT_EQ(message->Id().size(), 36u);
  const DateTime sent(2023, 11, 15, 6, 13, 20, 123);
  EXPECT_EQ(message->SentTime(), sent);
  EXPECT_EQ(oldest, sent);
  ASSERT_TRUE(Open(kPeek)->Count(messages, oldest));
  EXPECT_EQ(oldest, DateTime());
}

TEST_F(Msmq, MessageThatCannotBeReadSaysSo) {
  auto stored = std::make_unique<StoredMessage>();
  stored->body_fault = "it is\npacked";
  stored->label_fault = "it is no text";
  MsmqMessage message(std::move(stored));
  std::string text = "untouched";
  EXPECT_FALSE(message.GetBody(text));
  EXPECT_FALSE(message.GetLabel(text));
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(message.SentTime(), DateTime());
  EXPECT_TRUE(service_.log.Has(std::string(kError) +
                               "MsmqMessage::Body Failed: it is\\npacked\r\n"));
  EXPECT_TRUE(service_.log.Has(std::string(kError) +
                               "MsmqMessage::Label Failed: it is no text\r\n"));
}

TEST_F(Msmq, RefusesWhatNoMessageCanBe) {
  ASSERT_TRUE(queues_.Create("orders", nullptr, false));
  const auto sender = Open(kSend);
  EXPECT_FALSE(sender->Send("x", "\xB6"));
  EXPECT_EQ(sender->LastError(), "the label is no text in the local encoding");
  EXPECT_FALSE(sender->Send("x", std::string(250, 'l')));
  EXPECT_EQ(sender->LastError(), "the label is longer than 249 characters");
  std::string wide;
  for (int i = 0; i < 249; ++i) wide += "\xB6\xA9";
  EXPECT_TRUE(sender->Send("x", wide));
  EXPECT_FALSE(sender->Send(std::string(kLongestBodyBytes + 1, 'b')));
  EXPECT_EQ(sender->LastError(), "the body is longer than 128 MiB");
  EXPECT_TRUE(sender->Send("x"));
  EXPECT_EQ(sender->LastError(), "");
  EXPECT_FALSE(service_.log.Has("works again")) << "it never failed";
}

TEST_F(Msmq, LogsAFaultOnceAndItsEnd) {
  ASSERT_TRUE(queues_.Create("orders", nullptr, false));
  const auto receiver = Open(kReceive);
  ASSERT_TRUE(queues_.Delete("orders"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(receiver->Receive(), nullptr);
  EXPECT_EQ(receiver->LastError(), "there is no such queue");
  EXPECT_EQ(service_.log.Count("MsmqQueue::Receive Failed: 'orders': there is "
                               "no such queue"),
            1);
  ASSERT_TRUE(queues_.Create("orders", nullptr, false));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(receiver->Receive(), nullptr);
  EXPECT_EQ(receiver->LastError(), "");
  EXPECT_EQ(service_.log.Count("'orders' works again"), 1);
}

TEST_F(Msmq, SaysNoPasswordOfItsBroker) {
  for (const char* const url :
       {"amqp://ann:s3cret@127.0.0.1:1/x", "amqp://ann:s3cret@host:port",
        "mqtt://ann:s3cret@host", "amqp://ann:s3cret@no-such-host.invalid"}) {
    ::setenv("KIV_MSMQ_URL", url, 1);
    EXPECT_FALSE(queues_.Create("orders", nullptr, false)) << url;
    EXPECT_EQ(queues_.Open("orders", kPeek, 0), nullptr) << url;
    EXPECT_NE(queues_.LastError(), "");
    EXPECT_EQ(queues_.LastError().find("s3cret"), std::string::npos);
    EXPECT_EQ(queues_.Place().find("s3cret"), std::string::npos);
  }
  EXPECT_FALSE(service_.log.Has("s3cret"));
  EXPECT_FALSE(service_.log.Has("ann"));
  EXPECT_TRUE(service_.log.Has("amqp://***@127.0.0.1:1/x"));
  EXPECT_TRUE(service_.log.Has("KIV_MSMQ_URL is not understood"));
}

class MsmqHost : public Msmq {
 protected:
  void Write(const std::string& reader) {
    service_.WriteQueues(
        "<q type='msmq' name='orders' processor='dll://../lib/worker:Record' " +
        reader +
        "><duration><r from='00:00:00' to='23:59:59'/></duration></q>");
  }
  TestProcessor processor_{"../lib/libworker.so"};
};

TEST_F(MsmqHost, DrainsTheQueueOneMessageAReceive) {
  processor_.answer = [](std::string_view message, void*) {
    return message != "refused";
  };
  Write("reader='serial' interval='0'");
  TestConfig config;
  ASSERT_TRUE(config.StartListen());
  const auto sender = Open(kSend);
  const std::vector<std::string> bodies = {"one", "refused",
                                           std::string("\0\x01", 2), ""};
  for (const std::string& body : bodies) ASSERT_TRUE(sender->Send(body));
  EXPECT_TRUE(processor_.WaitForMessages(bodies.size()));
  config.Stop();
  EXPECT_EQ(processor_.Messages(), bodies);
  const QueueStatus status = config.Queues()[0]->Status();
  EXPECT_EQ(status.messages, bodies.size());
  EXPECT_EQ(status.failures, 1u);
  // A refused message is gone as well.
  EXPECT_EQ(Open(kPeek)->Receive(), nullptr);
}

TEST_F(MsmqHost, LeavesARealtimeQueueToItsHost) {
  Write("reader='realtime'");
  TestConfig config;
  ASSERT_TRUE(config.StartListen());
  ASSERT_TRUE(Open(kSend)->Send("one"));
  EXPECT_NE(Open(kPeek)->Receive(), nullptr);
  EXPECT_EQ(config.Queues()[0]->Status().state, QueueState::LeftToHost);
  EXPECT_TRUE(config.Queues()[0]->Stop(0));
}

TEST_F(MsmqHost, DoesNotListenOnAQueueThatCannotBe) {
  WriteTestFile("../queues", "in the way");
  Write("reader='serial'");
  TestConfig config;
  EXPECT_FALSE(config.StartListen());
  EXPECT_TRUE(service_.log.Has("MsmqQueueInfo::Create Failed: 'orders': " +
                               (service_.path() / "queues").string() +
                               " is no folder"));
  EXPECT_TRUE(service_.log.Has(
      "QueueConfig::StartListen Error: Create Queue Failed, can not open the "
      "queue 'orders'"));
}

}  // namespace
}  // namespace kiv::mq
