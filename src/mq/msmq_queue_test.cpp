// The queue kind "msmq" as its users see it.
#include "kiv/mq/msmq_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mq/message_store.h"
#include "port/clock.h"
#include "testing/broker.h"
#include "testing/broker_relay.h"
#include "testing/eventually.h"
#include "testing/scarce_memory.h"
#include "testing/service_folder.h"
#include "testing/test_processor.h"
#include "util/runtime.h"

namespace kiv::mq {
namespace {

using testing::Broker;
using testing::BrokerRelay;
using Frame = BrokerRelay::Frame;
using testing::Eventually;
using testing::SharedBroker;

constexpr int kReceive = QueueInfo::ACCESS_RECEIVE;
constexpr int kSend = QueueInfo::ACCESS_SEND;
constexpr int kPeek = QueueInfo::ACCESS_PEEK;

const std::string kNoQueue = "there is no such queue";
// [错误] mq:
constexpr char kError[] = "[\xB4\xED\xCE\xF3] mq: ";

class Msmq : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartValues(); }
  static void TearDownTestSuite() { StopValues(); }
  // The broker's queues outlive a test.
  ~Msmq() override {
    for (const std::string& name : created_) queues_.Delete(name.c_str());
    ::unsetenv("KIV_MSMQ_URL");
    ::unsetenv("KIV_MSMQ_CA");
  }

  void Create(const std::string& name = "orders") {
    created_.insert(name);
    ASSERT_TRUE(queues_.Create(name.c_str(), nullptr, false));
  }
  std::shared_ptr<MsmqQueue> Open(int access,
                                  const std::string& name = "orders") {
    auto queue = queues_.OpenQueue(name.c_str(), access);
    EXPECT_NE(queue, nullptr) << queues_.LastError();
    return queue;
  }
  // The body of the first message.
  static std::string Receive(MsmqQueue& queue) {
    std::string body = "none";
    const auto message = queue.Receive();
    if (!queue.LastError().empty()) return queue.LastError();
    EXPECT_TRUE(message == nullptr || message->GetBody(body));
    return body;
  }
  // How many messages there are, and since when.
  static std::pair<unsigned long long, DateTime> Count(MsmqQueue& queue) {
    std::pair count(99ULL, DateTime::Now());
    EXPECT_TRUE(queue.Count(count.first, count.second)) << queue.LastError();
    return count;
  }
  static void UseUrl(const std::string& url) {
    ::setenv("KIV_MSMQ_URL", url.c_str(), 1);
  }
  int LoggedErrors(const std::string& text) const {
    return service_.log.Count(kError + text + "\r\n");
  }

  const testing::ServiceFolder service_;
  MsmqQueueInfo queues_;
  std::set<std::string> created_;
};

// The test itself is the clock, eight hours east of Greenwich.
class MsmqAnywhere : public Msmq,
                     public ::testing::WithParamInterface<std::string>,
                     public port::Clock {
 protected:
  void SetUp() override {
    if (GetParam() == "Files") return;
    if (!Broker::IsInstalled()) GTEST_SKIP() << Broker::kWhyNot;
    const Broker& broker = SharedBroker();
    const bool is_tls = GetParam() == "TlsBroker";
    ::setenv("KIV_MSMQ_CA", broker.Certificate().c_str(), 1);
    UseUrl(is_tls ? broker.TlsUrl() : broker.Url());
  }
  long long UnixTicks() const override { return ticks_; }
  bool LocalTime(std::time_t second, std::tm& out) const override {
    second += 8 * 3600;
    return ::gmtime_r(&second, &out) != nullptr;
  }

  std::atomic<long long> ticks_ = 17'000'000'001'230'000;
  const port::ClockOverride clock_override_{*this};
};

INSTANTIATE_TEST_SUITE_P(Place, MsmqAnywhere,
                         ::testing::Values("Files", "Broker", "TlsBroker"),
                         [](const auto& place) { return place.param; });

TEST_P(MsmqAnywhere, KeepsEveryByteOfAMessage) {
  Create();
  const auto sender = Open(kSend);
  const auto receiver = Open(kReceive);
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  const std::string label = "\xB6\xA9\xB5\xA5\x81\x5C";  // 订单乗
  for (const std::string& body :
       {std::string(), every_byte, std::string(5'000'000, '\0')}) {
    ASSERT_TRUE(sender->Send(body, label)) << sender->LastError();
    const auto message = receiver->ReceiveMessage();
    ASSERT_NE(message, nullptr) << receiver->LastError();
    std::string text;
    EXPECT_TRUE(message->GetBody(text));
    EXPECT_TRUE(text == body) << body.size() << " bytes";
    EXPECT_TRUE(message->GetLabel(text));
    EXPECT_EQ(text, label);
    EXPECT_EQ(message->Id().size(), 36u);
    EXPECT_EQ(message->SentTime(), DateTime(2023, 11, 15, 6, 13, 20, 123));
  }
}

TEST_P(MsmqAnywhere, IsPeekedCountedAndPurged) {
  Create();
  const auto sender = Open(kSend);
  const auto peeker = Open(kPeek);
  EXPECT_EQ(Receive(*peeker), "none");
  EXPECT_EQ(Count(*peeker), std::pair(0ULL, DateTime()));
  ASSERT_TRUE(sender->Send("old"));
  ticks_ += 10'000'000;
  ASSERT_TRUE(sender->Send("new"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Receive(*peeker), "old");
  EXPECT_EQ(Count(*peeker),
            std::pair(2ULL, DateTime(2023, 11, 15, 6, 13, 20, 123)));
  // In their order, for whoever has it open.
  const auto receiver = Open(kReceive);
  EXPECT_EQ(Receive(*receiver), "old");
  ASSERT_TRUE(sender->Send("newest"));
  for (const char* const body : {"new", "newest", "none"})
    EXPECT_EQ(Receive(*receiver), body);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(sender->Send("x"));
  unsigned long long removed = 0;
  ASSERT_TRUE(receiver->Purge(removed));
  EXPECT_EQ(removed, 5u);
  ASSERT_TRUE(sender->Send("later"));
  EXPECT_EQ(Receive(*receiver), "later");
}

TEST_P(MsmqAnywhere, IsNotMadeByOpeningAndTakesNothingOnceItIsDeleted) {
  EXPECT_EQ(queues_.Open("orders", kPeek, 0), nullptr);
  EXPECT_EQ(queues_.LastError(), kNoQueue);
  EXPECT_EQ(LoggedErrors("MsmqQueueInfo::Open Failed: 'orders': " + kNoQueue),
            1);
  Create();
  const auto sender = Open(kSend);
  const auto receiver = Open(kReceive);
  ASSERT_TRUE(sender->Send("kept") && sender->Send("gone"));
  Create();
  EXPECT_EQ(Receive(*receiver), "kept");
  ASSERT_TRUE(queues_.Delete("orders"));
  EXPECT_FALSE(queues_.Delete("orders"));
  EXPECT_FALSE(sender->Send("into the void"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(receiver->Receive(), nullptr);
  EXPECT_EQ(receiver->LastError(), kNoQueue);
  // A fault is logged once, and so is its end; the category is 信息.
  EXPECT_EQ(LoggedErrors("MsmqQueue::Receive Failed: 'orders': " + kNoQueue),
            1);
  Create();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Receive(*receiver), "none");
  EXPECT_EQ(service_.log.Count("[\xD0\xC5\xCF\xA2] mq: MsmqQueue::Receive "
                               "Info: 'orders' works again\r\n"),
            1);
  ASSERT_TRUE(sender->Send("again"));
  EXPECT_EQ(Receive(*receiver), "again");
}

TEST_P(MsmqAnywhere, KeepsAMessageThatThereIsNoMemoryFor) {
  Create();
  const std::string body(testing::kScarceBytes, 'x');
  ASSERT_TRUE(Open(kSend)->Send(body));
  const auto receiver = Open(kReceive);
  {
    const testing::ScarceMemory scarce;
    EXPECT_EQ(receiver->Receive(), nullptr);
  }
  EXPECT_NE(receiver->LastError(), "");
  EXPECT_TRUE(GetParam() != "Files" || Open(kSend)->Send("no lock is left"));
  EXPECT_TRUE(Receive(*receiver) == body);
}

// Nobody asks for more than was sent before, so everybody gets something.
TEST_P(MsmqAnywhere, GivesEachMessageToOneOfManyReceivers) {
  Create();
  const int messages = GetParam() == "Files" ? 40 : 150;
  std::mutex mutex;
  std::set<std::string> received;
  std::vector<std::thread> threads;
  for (const char name : {'a', 'b', 'c', 'd'}) {
    threads.emplace_back([&, name] {
      const auto sender = Open(kSend);
      const auto receiver = Open(kReceive);
      for (int i = 0; i < messages; ++i) {
        EXPECT_TRUE(sender->Send(name + std::to_string(i)));
        const std::string body = Receive(*receiver);
        const std::lock_guard lock(mutex);
        EXPECT_TRUE(body != "none" && received.insert(body).second) << body;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(Receive(*Open(kReceive)), "none");
}

TEST_F(Msmq, LiesBesideConfInFiles) {
  EXPECT_EQ(queues_.Place(), (service_.path() / "queues").string());
  EXPECT_EQ(queues_.Open("orders", kPeek, 0), nullptr);
  EXPECT_FALSE(std::filesystem::exists("../queues"));
  Create();
  Create("b/c");
  std::vector<std::string> names;
  EXPECT_TRUE(queues_.List(names));
  EXPECT_EQ(names, (std::vector<std::string>{"b/c", "orders"}));
}

TEST_F(Msmq, GivesWhatItsAccessAllows) {
  Create();
  const auto sender = Open(kSend);
  ASSERT_TRUE(sender->Send("one"));
  EXPECT_EQ(sender->Receive(), nullptr);
  EXPECT_EQ(sender->Peek(), nullptr);
  const auto peeker = Open(kPeek);
  for (int i = 0; i < 2; ++i) EXPECT_NE(peeker->Receive(), nullptr);
  EXPECT_FALSE(peeker->Send("x"));
  unsigned long long removed = 0;
  EXPECT_FALSE(peeker->Purge(removed));
  EXPECT_EQ(peeker->LastError(), "the queue is not opened to receive");
  const auto receiver = Open(kReceive);
  EXPECT_NE(receiver->Receive(), nullptr);
  EXPECT_EQ(receiver->Receive(), nullptr);
  EXPECT_EQ(receiver->LastError(), "");
  for (const int access : {0, 3, 0x80})
    EXPECT_EQ(queues_.Open("orders", access, 0), nullptr) << access;
  EXPECT_EQ(queues_.Open("orders", kReceive, 1), nullptr);
}

TEST_F(Msmq, MessageThatCannotBeReadSaysSo) {
  auto stored = std::make_unique<StoredMessage>();
  stored->body_fault = "it is\npacked";
  stored->label_fault = "it is no text";
  MsmqMessage message(std::move(stored));
  std::string text = "untouched";
  EXPECT_FALSE(message.GetBody(text) || message.GetLabel(text));
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(message.SentTime(), DateTime());
  EXPECT_EQ(LoggedErrors("MsmqMessage::Body Failed: it is\\npacked"), 1);
  EXPECT_EQ(LoggedErrors("MsmqMessage::Label Failed: it is no text"), 1);
}

TEST_F(Msmq, RefusesWhatNoMessageCanBe) {
  Create();
  const auto sender = Open(kSend);
  std::string wide;
  for (int i = 0; i < 249; ++i) wide += "\xB6\xA9";
  using Row = std::array<std::string, 3>;  // body, label, error
  const Row rows[] = {
      {"x", "\xB6", "the label is no text in the local encoding"},
      {"x", wide, ""},
      {"x", wide + "l", "the label is longer than 249 characters"},
      {std::string(kLongestBodyBytes + 1, 'b'), "",
       "the body is longer than 128 MiB"},
      {"x", "", ""}};
  for (const auto& [body, label, error] : rows) {
    EXPECT_EQ(sender->Send(body, label), error.empty());
    EXPECT_EQ(sender->LastError(), error);
  }
  EXPECT_FALSE(service_.log.Has("works again")) << "it never failed";
}

TEST_F(Msmq, SaysNoPasswordOfItsBroker) {
  for (const char* const url :
       {"amqp://ann:s3cret@127.0.0.1:1/x", "amqp://ann:s3cret@host:port",
        "mqtt://ann:s3cret@host", "amqp://ann:s3cret@no-such-host.invalid"}) {
    UseUrl(url);
    EXPECT_EQ(queues_.Open("orders", kPeek, 0), nullptr) << url;
    EXPECT_EQ((queues_.LastError() + queues_.Place()).find("s3cret"),
              std::string::npos);
  }
  for (const char* const secret : {"s3cret", "ann"})
    EXPECT_FALSE(service_.log.Has(secret));
  EXPECT_TRUE(service_.log.Has("amqp://***@127.0.0.1:1/x"));
  EXPECT_TRUE(service_.log.Has("KIV_MSMQ_URL is not understood"));
}

TEST_F(Msmq, IsDrainedByItsReaderOrLeftToTheHost) {
  testing::TestProcessor processor("../lib/p.so");
  processor.answer = [](auto message, void*) { return message != "refused"; };
  service_.WriteQueues(
      "<q type='msmq' name='orders' processor='dll://../lib/p:Record' "
      "reader='serial' interval='0'><duration><r from='00:00:00' "
      "to='23:59:59'/></duration></q><q type='msmq' name='later' "
      "processor='dll://../lib/p:Record' reader='realtime'/>");
  testing::TestConfig config;
  ASSERT_TRUE(config.StartListen());
  const auto sender = Open(kSend);
  const std::vector<std::string> bodies = {"one", "refused", {"\0\x01", 2}, ""};
  for (const std::string& body : bodies) ASSERT_TRUE(sender->Send(body));
  ASSERT_TRUE(Open(kSend, "later")->Send("stays"));
  EXPECT_TRUE(processor.WaitForMessages(bodies.size()));
  EXPECT_EQ(config.Queues()[1]->Status().state, QueueState::LeftToHost);
  EXPECT_TRUE(config.Stop(20000));
  EXPECT_EQ(processor.Messages(), bodies);
  EXPECT_EQ(config.Queues()[0]->Status().failures, 1u);
  // A refused message is gone as well.
  EXPECT_EQ(Receive(*Open(kPeek)), "none");
  EXPECT_EQ(Receive(*Open(kPeek, "later")), "stays");
}

// What the broker adds: losing it between a message and its acknowledgement,
// and whom it is taken for.
class MsmqBroker : public Msmq {
 protected:
  void SetUp() override {
    if (!Broker::IsInstalled()) GTEST_SKIP() << Broker::kWhyNot;
    UseUrl(SharedBroker().Url());
    Create();
    direct_ = Open(kSend);
  }
  void TearDown() override {
    if (direct_ != nullptr) UseUrl(SharedBroker().Url());
  }

  std::shared_ptr<MsmqQueue> ReceiverOver(const BrokerRelay& relay) {
    UseUrl(relay.Url());
    return Open(kReceive);
  }
  unsigned long long Depth() { return Count(*direct_).first; }

  std::shared_ptr<MsmqQueue> direct_;
};

// The connection breaks behind the message, and the broker has the message back
// before the acknowledgement is sent.
TEST_F(MsmqBroker, TriesThreeTimesToAcknowledgeAndLosesNoMessage) {
  std::atomic<int> breaks = 0;
  const BrokerRelay relay(
      SharedBroker().Port(), [&](const Frame& frame, auto& line) {
        if (frame.sender != BrokerRelay::Sender::Broker ||
            frame.type != BrokerRelay::kBody || breaks == 0)
          return true;
        --breaks;
        line.CutBroker();
        EXPECT_TRUE(Eventually([this] { return Depth() == 1; }));
        line.SilenceClient();
        return true;
      });
  const auto receiver = ReceiverOver(relay);
  ASSERT_TRUE(direct_->Send("one"));
  breaks = 2;
  EXPECT_EQ(Receive(*receiver), "one");
  EXPECT_EQ(breaks, 0);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(service_.log.Text(), "") << "it was handed out once only";
  ASSERT_TRUE(direct_->Send("two"));
  breaks = 3;
  EXPECT_EQ(receiver->Receive(), nullptr);
  EXPECT_NE(receiver->LastError(), "");
  EXPECT_EQ(breaks, 0);
  EXPECT_EQ(Receive(*receiver), "two");
}

TEST_F(MsmqBroker, DropsAndLogsAMessageThatComesAgainAfterItWasReceived) {
  ASSERT_TRUE(direct_->Send("one") && direct_->Send("two"));
  // Lost are the acknowledgement of the message, and that of its return.
  std::atomic<int> lost = 2;
  const BrokerRelay relay(
      SharedBroker().Port(), [&](const Frame& frame, auto&) {
        return frame.method != BrokerRelay::kAcknowledge || lost-- <= 0;
      });
  const auto receiver = ReceiverOver(relay);
  EXPECT_EQ(Receive(*receiver), "one");
  std::string next;
  Eventually([&] {
    const auto message = receiver->Receive();
    return message != nullptr && message->GetBody(next);
  });
  EXPECT_EQ(next, "two");
  EXPECT_LE(lost, 0);
  EXPECT_TRUE(service_.log.Has("it was received before and is dropped"));
  EXPECT_TRUE(Eventually([this] { return Depth() == 0; }));
}

// An operator moved it away and back: it keeps its id.
TEST_F(MsmqBroker, GivesOutAMessageThatIsSentASecondTime) {
  std::string reason;
  QueueName name;
  ASSERT_TRUE(QueueName::Read("orders", name, reason));
  const auto store = MessageStores::Choose(reason)->Open(name, reason);
  ASSERT_NE(store, nullptr) << reason;
  ASSERT_TRUE(direct_->Send("body"));
  for (int i = 0; i < 3; ++i) {
    StoredMessage message;
    ASSERT_EQ(store->Receive(message, reason), MessageStore::Step::Message)
        << i;
    ASSERT_TRUE(store->Send(message, reason));
  }
  EXPECT_EQ(Depth(), 1u);
}

TEST_F(MsmqBroker, IsTrustedWithItsCertificateForItsHostOnly) {
  Broker& broker = SharedBroker();
  const std::string good = broker.Certificate();
  using Row = std::array<std::string, 3>;  // URL, trusted, refusal
  const Row rows[] = {{broker.TlsUrl(), good, ""},
                      {broker.TlsUrl(), broker.StrangersCertificate(), "cert"},
                      // The certificate has another name for the same machine.
                      {broker.TlsUrl("127.0.0.1"), good, "hostname"},
                      // The system's list does not have it.
                      {broker.TlsUrl(), "", "cert"},
                      {broker.TlsUrl(), "missing.pem", "KIV_MSMQ_CA"},
                      {broker.TlsUrl().erase(4, 1), good, "refuses us"},
                      {broker.Url().insert(4, "s"), good, "no broker answers"}};
  for (const auto& [url, trusted, refusal] : rows) {
    ::setenv("KIV_MSMQ_CA", trusted.c_str(), 1);
    UseUrl(url);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(queues_.Open("orders", kPeek, 0) == nullptr, refusal != "");
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(15));
    EXPECT_NE(queues_.LastError().find(refusal), std::string::npos)
        << url << queues_.LastError();
    EXPECT_FALSE(service_.log.Has("guest")) << service_.log.Text();
  }
}

}  // namespace
}  // namespace kiv::mq
