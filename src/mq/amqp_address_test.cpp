#include "mq/amqp_address.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv::mq {
namespace {

struct UrlCase {
  const char* name;
  const char* url;
  const char* user;
  const char* password;
  const char* vhost;
  const char* masked;
};

class BrokerUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(BrokerUrl, IsReadAndShownWithoutWhoLogsIn) {
  const UrlCase& row = GetParam();
  AmqpAddress address;
  ASSERT_TRUE(AmqpAddress::Parse(row.url, address));
  EXPECT_EQ(address.user, row.user);
  EXPECT_EQ(address.password, row.password);
  EXPECT_EQ(address.vhost, row.vhost);
  EXPECT_EQ(address.Masked(), row.masked);
}

INSTANTIATE_TEST_SUITE_P(
    Url, BrokerUrl,
    ::testing::Values(UrlCase{"HostAlone", "amqp://mq.example", "guest",
                              "guest", "/", "amqp://***@mq.example:5672"},
                      UrlCase{"Everything",
                              "amqp://ann:s3cret@10.0.0.7:5673/line%2F1", "ann",
                              "s3cret", "line/1",
                              "amqp://***@10.0.0.7:5673/line/1"},
                      UrlCase{"Escapes", "amqp://a%40b:p%3Aq%2F@h/", "a@b",
                              "p:q/", "/", "amqp://***@h:5672"},
                      UrlCase{"Tls", "amqps://ann:s@h", "ann", "s", "/",
                              "amqps://***@h:5671"},
                      UrlCase{"Ipv6", "amqp://ann:s@[::1]:7", "ann", "s", "/",
                              "amqp://***@[::1]:7"}),
    [](const auto& row) { return row.param.name; });

TEST(BrokerUrls, OfAnotherKindAreRefused) {
  AmqpAddress address;
  for (const std::string url :
       {"", "amqp", "http://h", "amqp://h:port", "amqp://h:99999999",
        "amqp://u:%zz@h", "sqlite:queues"})
    EXPECT_FALSE(AmqpAddress::Parse(url, address)) << url;
  EXPECT_FALSE(AmqpAddress::Parse(std::string("amqp://h\0x", 10), address));
}

TEST(BrokerUrls, LeaveNoPasswordInTheBrokersWords) {
  AmqpAddress address;
  ASSERT_TRUE(AmqpAddress::Parse("amqp://ann:s3cret@h", address));
  EXPECT_EQ(address.Masked("s3cret is wrong, s3crets3cret too"),
            "*** is wrong, ****** too");
}

}  // namespace
}  // namespace kiv::mq
