// What kiv check-config tells of message queues.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kiv/mq/config_check.h"
#include "kiv/mq/msmq_queue.h"
#include "kiv/startup.h"
#include "testing/broker.h"
#include "testing/service_folder.h"
#include "testing/test_processor.h"

namespace kiv::testing {
namespace {

namespace fs = std::filesystem;

using Severity = mq::ConfigFinding::Severity;

class MsmqCheck : public ::testing::Test {
 protected:
  MsmqCheck() { GlobalInit(); }
  ~MsmqCheck() override {
    ::unsetenv("KIV_MSMQ_URL");
    GlobalUninit();
  }

  // "good", "warning: ..." and "fault: ...", one a finding.
  std::vector<std::string> Check(
      const std::string& name = "orders",
      const std::string& attributes = "reader='realtime'",
      const std::string& inside = "") {
    service_.WriteQueues("<q type='msmq' name='" + name +
                         "' processor='dll://../lib/worker:Record' " +
                         attributes + ">" + inside + "</q>");
    std::vector<std::string> texts;
    for (const auto& finding : mq::CheckConfig(
             FileSystemPath("../conf/queue.xml", FileSystemPath::native))) {
      texts.push_back(finding.severity == Severity::Good ? "good"
                      : finding.severity == Severity::Warning
                          ? "warning: " + finding.text
                          : "fault: " + finding.text);
    }
    return texts;
  }
  static void Expect(const std::vector<std::string>& texts,
                     const std::vector<std::string>& beginnings) {
    ASSERT_EQ(texts.size(), beginnings.size())
        << (texts.empty() ? "" : texts[0]);
    for (std::size_t i = 0; i < texts.size(); ++i)
      EXPECT_TRUE(texts[i].starts_with(beginnings[i])) << texts[i];
  }

  std::string QueueFolder() const {
    return (service_.path() / "queues").string();
  }

  const ServiceFolder service_;
  const TestProcessor processor_{"../lib/libworker.so"};
  mq::MsmqQueueInfo queues_;
};

TEST_F(MsmqCheck, FindsAQueueGoodWithoutCreatingIt) {
  Expect(Check(), {"good"});
  EXPECT_FALSE(fs::exists("../queues"));
  ASSERT_TRUE(queues_.Create("orders", nullptr, false));
  Expect(Check(), {"good"});
  Expect(Check("another"), {"good"});
  Expect(Check("orders", "reader='serial'",
               "<duration><r from='00:00:00' to='23:59:59'/></duration>"),
         {"good"});
  std::vector<std::string> names;
  ASSERT_TRUE(queues_.List(names));
  EXPECT_EQ(names.size(), 1u);
}

TEST_F(MsmqCheck, NamesWhatStandsInTheWay) {
  WriteTestFile("../queues");
  Expect(Check(), {"fault: " + QueueFolder() + " is no folder"});
  fs::remove("../queues");
  ASSERT_TRUE(queues_.Create("orders", nullptr, false));
  WriteTestFile("../queues/orders.queue", std::string(9000, 'x'));
  Expect(Check(), {"fault: its file is damaged"});
  Expect(Check("a&#10;b"), {"fault: the name holds a control character"});
}

TEST_F(MsmqCheck, WarnsOfQueuesThatOthersMayReadAndOfForeignOnes) {
  ASSERT_TRUE(queues_.Create("orders", nullptr, false));
  ::chmod("../queues/orders.queue", 0640);
  Expect(Check(), {"warning: others may read " + QueueFolder() +
                       "/orders.queue: chmod 600",
                   "good"});
  ::chmod("../queues", 0755);
  Expect(Check("another"),
         {"warning: others may enter the folder " + QueueFolder(), "good"});
  ::chmod("../queues", 0700);
  Expect(Check("srv\\private$\\x"),
         {"warning: the name looks like a path", "good"});
  Expect(Check(".\\private$\\x"), {"good"});
}

TEST_F(MsmqCheck, FindsAFolderThatMayNotBeWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write every folder";
  ASSERT_TRUE(queues_.Create("orders", nullptr, false));
  ::chmod("../queues", 0500);
  Expect(Check(), {"fault: the folder " + QueueFolder() + " may not be "});
  ::chmod("../queues", 0700);
}

TEST_F(MsmqCheck, FindsABrokerThatDoesNotAnswerAndHidesWhoLogsIn) {
  ::setenv("KIV_MSMQ_URL", "amqp://ann:s3cret@127.0.0.1:1/x", 1);
  const auto texts = Check();
  Expect(texts, {"fault: no broker answers at amqp://***@127.0.0.1:1/x: "});
  EXPECT_EQ(texts[0].find("s3cret"), std::string::npos);
  ::setenv("KIV_MSMQ_URL", "http://ann:s3cret@host", 1);
  Expect(Check(), {"fault: KIV_MSMQ_URL is not understood: write amqp://user"});
}

TEST_F(MsmqCheck, LooksForTheQueueOnTheBroker) {
  if (!Broker::IsInstalled()) GTEST_SKIP() << Broker::kWhyNot;
  const Broker broker;
  ::setenv("KIV_MSMQ_URL", broker.Url().c_str(), 1);
  Expect(Check(), {"good"});
  EXPECT_EQ(queues_.Open("orders", mq::QueueInfo::ACCESS_PEEK, 0), nullptr)
      << "the check made it";
  ::setenv("KIV_MSMQ_URL", broker.Url("guest:s3cret").c_str(), 1);
  const auto texts = Check();
  Expect(texts,
         {"fault: the broker amqp://***@127.0.0.1:" +
          std::to_string(broker.Port()) + " refuses us: ACCESS_REFUSED"});
  EXPECT_EQ(texts[0].find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace kiv::testing
