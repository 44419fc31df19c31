// What kiv check-config tells of queue.xml and fileq.xml, on real libraries,
// lines, folders and brokers.
#include "kiv/mq/config_check.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "kiv/mq/msmq_queue.h"
#include "kiv/startup.h"
#include "kiv/strings.h"
#include "kiv_session.h"
#include "port/serial_port.h"
#include "testing/broker.h"
#include "testing/file_queue_folder.h"

namespace kiv::testing {
namespace {

namespace fs = std::filesystem;

struct Row {
  const char* name;
  const char* given;
  const char* findings;  // a part of them; * is any text
  const char* inside = "";
};

class ConfigCheck : public ::testing::TestWithParam<Row> {
 protected:
  ConfigCheck() { GlobalInit(); }
  ~ConfigCheck() override {
    ::unsetenv("KIV_MSMQ_URL");
    GlobalUninit();
  }

  // A line "LINE SEVERITY QUEUE: TEXT" each, the severity as its letter.
  static std::string Check(const std::string& file) {
    const FileSystemPath path("../conf/" + file, FileSystemPath::native);
    std::string text;
    for (const auto& found :
         file == "queue.xml" ? mq::CheckConfig(path) : mq::CheckFileQueue(path))
      text += std::to_string(found.line) + " " +
              "GWF"[static_cast<int>(found.severity)] + " " + found.queue +
              ": " + found.text + "\n";
    return text;
  }
  std::string CheckQueues(const std::string& queues) const {
    folder_.service.WriteQueues("\n" + queues);
    return Check("queue.xml");
  }
  std::string CheckMsmq(const std::string& name = "a") const {
    return CheckQueues("<q type='msmq' reader='realtime' name='" + name +
                       "' processor='dll://../lib/p:Record'/>");
  }
  std::string CheckDirectories(const std::string& directories) const {
    folder_.WriteAll("\n" + directories);
    return Check("fileq.xml");
  }

  const FileQueueFolder folder_;
  const PseudoTerminal line_;
  mq::MsmqQueueInfo queues_;
};

TEST_F(ConfigCheck, SaysWhatIsWrongAndInWhichLine) {
  ExpectMatch(Check("queue.xml"), "0 F : the file is not there\n");
  const char* const files[][3] = {
      {"queue.xml", "<s>\n<queues></s>",
       "2 F : the file is not read, column 1*"},
      {"queue.xml", "<s/>", "0 F : there is no element \"queues\"*"},
      {"queue.xml", "<s><queues/></s>", "1 F : \"queues\" is empty\n"},
      // The line is that in which a tag ends.
      {"queue.xml", "<s><queues><a><b/></a>\n<c\nname='c'/></queues></s>",
       "1 F #1: *\n3 F c: *"},
      {"fileq.xml", "<s/>", "0 F : there is no element \"directories\"*"},
      {"fileq.xml", "<s><directories/></s>", "1 W : \"directories\" names*"}};
  for (const auto& [file, text, findings] : files) {
    WriteTestFile(fs::path("../conf") / file, text);
    ExpectMatch(Check(file), findings);
  }
}

using QueueCheck = ConfigCheck;

TEST_P(QueueCheck, TellsOfTheFault) {
  // On a serial line and with a processor that are there.
  const std::string com =
      "type='com' processor='dll://../lib/p:Record' name='" + line_.Device() +
      "'";
  std::string attributes = GetParam().given;
  string_replace(attributes, "COM", com.c_str());
  // A warning keeps nobody from listening.
  const bool is_fault = GetParam().findings[0] == 'F';
  const std::string given =
      CheckQueues("<q " + attributes + ">" + GetParam().inside + "</q>");
  ExpectMatch(given, std::string(is_fault ? "*2 " : "2 ") +
                         GetParam().findings +
                         (is_fault ? "*" : "*\n2 G *: will be listened on\n"));
  EXPECT_EQ(Matches(given, "*2 G *"), !is_fault) << given;
}

#define GATE "type='com' name='gate' "
#define MSMQ "type='msmq' name='a' "
#define TIMES(from, to) "<duration><r from='" from "' to='" to "'/></duration>"
constexpr Row kQueues[] = {
    {"NoType", "name='a'", "F a: has no \"type\""},
    {"TypeInOtherCase", "type='Com' name='a'", "F a: unknown type \"Com\""},
    {"EmptyName", "type='com' name=''", "F #1: has no \"name\""},
    {"NoReader", MSMQ "processor='x'", "F a: has no \"reader\""},
    {"OtherReader", MSMQ "reader='Serial'", "F a: unknown reader \"Serial\""},
    {"NeverRead", MSMQ "reader='serial'", "F a: has no \"duration\""},
    {"OnlyBadTimes", MSMQ "reader='serial'", "F a: *holds no time range",
     TIMES("25:00:00", "26:00:00")},
    {"TextForTimes", "COM", "F *holds \"08:00-18:30\"",
     "<duration> 08:00-18:30 </duration>"},
    {"CutTime", "COM", "W *\"18:30:0\"", TIMES("8:00:00", "18:30:00")},
    {"NightTime", "COM", "W *backwards", TIMES("22:00:00", "06:00:00")},
    {"NoProcessor", GATE, "F gate: has no \"processor\""},
    {"Protocol", GATE "processor='DLL://x:y'", "F gate: *is not understood"},
    {"NoFunction", GATE "processor='dll://x'", "F gate: *names no function"},
    {"NoLibrary", GATE "processor='dll://x:y'", "F gate: *is not there"},
    {"OtherFunction", GATE "processor='dll://../lib/p:Missing'",
     "F gate: *no function \"Missing\""},
    {"NoPort", "type='com' name='gate'", "F gate: name \"gate\" is no port"},
    {"PortMissing", "type='com' name='/no/tty'", "F *: port /no/tty: "},
    {"LowerCase", "COM baudrate='9600'", "W *write \"BaudRate\""},
    {"RefusedSetting", "COM DataLength='9'", "W *DataLength 9"}};
INSTANTIATE_TEST_SUITE_P(Queue, QueueCheck, ::testing::ValuesIn(kQueues),
                         [](const auto& row) { return row.param.name; });

// Links and variables are names of a port as good as its node.
TEST_F(ConfigCheck, FindsTwoQueuesOnOnePortUnderWhateverNames) {
  const std::string gate = folder_.service.path() / "gate";
  LinkTo(gate, line_.Device());
  ::setenv("KIV_COM77", "../gate", 1);
  const PseudoTerminal other;
  std::string queues;
  for (const std::string& name :
       {line_.Device(), std::string("COM77"), other.Device(), gate})
    queues += "<q type='com' processor='dll://../lib/p:Record' name='" + name +
              "'/>\n";
  const std::string taken =
      ": uses the same port as queue \"" + line_.Device() + "\" of line 2: ";
  ExpectMatch(CheckQueues(queues), "2 G *\n3 F COM77" + taken +
                                       "*\n4 G *\n5 F " + gate + taken + "*");
  ::unsetenv("KIV_COM77");
  std::string reason;
  const auto held = port::SerialPort::Open(other.Device(), reason);
  ASSERT_NE(held, nullptr) << reason;
  ExpectMatch(CheckQueues(queues), "*\n4 F *in use*");
}

using DirectoryCheck = ConfigCheck;

TEST_P(DirectoryCheck, TellsOfTheFault) {
  fs::create_directory("../in/sub");
  fs::create_directory_symlink("in", "../same");
  ExpectMatch(CheckDirectories(GetParam().given),
              std::string("*") + GetParam().findings + "*");
}

#define PATH(path) "<path>" path "</path>"
#define TAKE "<processor>dll://../lib/p:Record</processor>"
#define DIRECTORY(attributes, inside) \
  "<directory " attributes ">" inside "</directory>"
#define IN(attributes) DIRECTORY(attributes, PATH("../in") TAKE) "\n"
#define A "name='a' process='true' "
#define B(path) DIRECTORY("name='b' process='true'", PATH(path) TAKE)
constexpr Row kDirectories[] = {
    {"None", IN(A "enableSubTree='false'") B("../in/sub"),
     "2 G a: files in it will be processed\n3 G b: files in it will be"},
    {"NoName", IN(""), "2 F #1: has no \"name\""},
    {"OnlyObserves", IN("name='a'"), "2 W a: *write process=\"true\""},
    {"WrongCase", IN("name='a' Process='true'"), "2 W a: *write \"process\""},
    {"NoTruth", IN("name='a' process='yes'"), "2 W a: *counts as false"},
    {"NoNumber", IN("name='a' settle='1s'"), "2 W a: *no whole number"},
    {"NoPath", DIRECTORY(A, TAKE), "2 F a: has no \"path\""},
    {"PathIsAFile", B("../lib/p.so"), "2 F b: *is a file"},
    {"PathIsNotThere", B("../none"), "2 W b: *made when the queue starts"},
    {"NoProcessor", DIRECTORY(A, ""), "2 F a: has no \"processor\""},
    {"NoFunction", DIRECTORY(A, "<processor>dll://../lib/p:No</processor>"),
     "2 F a: *no function \"No\""},
    {"SameName", IN(A) IN(A), "3 W a: has the name of the directory of line 2"},
    {"SameFolder", IN(A) B("../same"), "3 F b: *that of directory \"a\""},
    {"Inside", IN(A) DIRECTORY("name='b'", PATH("../in/sub")),
     "3 W b: lies inside directory \"a\" of line 2"},
    {"Around", B("../in/sub") "\n" IN(A), "3 F a: holds directory \"b\""},
    {"OneForAll", IN(A) "<directory/>", "0 W : *disables all directories"}};
INSTANTIATE_TEST_SUITE_P(Directory, DirectoryCheck,
                         ::testing::ValuesIn(kDirectories),
                         [](const auto& row) { return row.param.name; });

TEST_F(ConfigCheck, CountsTheDirectories) {
  std::string all;
  for (int i = 0; i < 65; ++i) all += "<directory/>\n";
  const std::string given = CheckDirectories(all);
  ExpectMatch(given, "*\n66 F #65: is directory 65 of at most 64\n*");
  EXPECT_FALSE(Matches(given, "* G *")) << given;
}

TEST_F(ConfigCheck, SaysThatADirectoryMayNotBeWrittenTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the right to be another user";
  fs::permissions(folder_.service.path(), fs::perms(0755));
  folder_.Write();
  std::thread([] {
    ::setfsuid(65534);  // of this thread alone
    ExpectMatch(Check("fileq.xml"), "*1 F in: *may not be written to*");
  }).join();
}

TEST_F(ConfigCheck, FindsAQueueGoodWithoutCreatingIt) {
  ExpectMatch(CheckMsmq() + CheckMsmq(".\\private$\\x"), "2 G a: *\n2 G *");
  EXPECT_FALSE(fs::exists("../queues"));
  ASSERT_TRUE(queues_.Create("a", nullptr, false));
  ExpectMatch(CheckMsmq() + CheckMsmq("b"), "2 G a: *\n2 G b: *");
  EXPECT_FALSE(fs::exists("../queues/b.queue"));
}

TEST_F(ConfigCheck, NamesWhatStandsInTheWayOfAQueue) {
  const std::string folder = folder_.service.path() / "queues";
  WriteTestFile(folder);
  ExpectMatch(CheckMsmq(), "2 F a: " + folder + " is no folder*");
  fs::remove(folder);
  ASSERT_TRUE(queues_.Create("a", nullptr, false));
  ExpectMatch(CheckMsmq("srv\\private$\\x"),
              "2 W *: the name looks like *2 G *");
  ExpectMatch(CheckMsmq("a&#10;b"),
              "2 F *: the name holds a control character*");
  fs::permissions(folder + "/a.queue", fs::perms(0640));
  ExpectMatch(CheckMsmq(), "2 W a: others may read " + folder +
                               "/a.queue: chmod 600*\n2 G a: *");
  fs::permissions(folder, fs::perms(0755));
  ExpectMatch(CheckMsmq("b"),
              "2 W b: others may enter the folder " + folder + "*\n2 G b: *");
  WriteTestFile("../queues/a.queue", std::string(9000, 'x'));
  ExpectMatch(CheckMsmq(), "2 F a: its file is damaged*");
  if (::geteuid() == 0) GTEST_SKIP() << "root may write every folder";
  fs::permissions(folder, fs::perms(0500));
  ExpectMatch(CheckMsmq("b"), "2 F b: the folder " + folder + " may not be *");
  fs::permissions(folder, fs::perms(0700));
}

// And hides who logs in.
TEST_F(ConfigCheck, LooksForTheQueueOnTheBroker) {
  const auto expect = [this](const std::string& url, const char* findings) {
    ::setenv("KIV_MSMQ_URL", url.c_str(), 1);
    const std::string given = CheckMsmq();
    ExpectMatch(given, findings);
    EXPECT_FALSE(Matches(given, "*s3cret*")) << given;
  };
  expect("amqp://ann:s3cret@127.0.0.1:1/x",
         "2 F a: no broker answers at amqp://[*][*][*]@127.0.0.1:1/x: *");
  expect("http://ann:s3cret@host",
         "2 F a: KIV_MSMQ_URL is not understood: write amqp://user*");
  if (!Broker::IsInstalled()) GTEST_SKIP() << Broker::kWhyNot;
  const Broker broker;
  expect(broker.Url(), "2 G a: *");
  EXPECT_EQ(queues_.Open("a", mq::QueueInfo::ACCESS_PEEK, 0), nullptr)
      << "the check made it";
  expect(broker.Url("guest:s3cret"),
         "2 F a: the broker amqp://[*][*][*]@127.0.0.1:* refuses us: "
         "ACCESS_REFUSED*");
}

}  // namespace
}  // namespace kiv::testing
