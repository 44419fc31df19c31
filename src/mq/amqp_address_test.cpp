#include "mq/amqp_address.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kiv::mq {
namespace {

TEST(BrokerUrls, AreReadAndShownWithoutWhoLogsIn) {
  // User, password and virtual host; and what is shown.
  for (const auto& [url, expected] :
       {std::pair("amqp://h", "guest guest / amqp://***@h:5672"),
        {"amqp://ann:s3cret@10.0.0.7:5673/line%2F1",
         "ann s3cret line/1 amqp://***@10.0.0.7:5673/line/1"},
        {"amqp://a%40b:p%3Aq%2F@h/", "a@b p:q/ / amqp://***@h:5672"},
        {"amqps://ann:s@h", "ann s / amqps://***@h:5671"},
        {"amqp://ann:s@[::1]:7", "ann s / amqp://***@[::1]:7"}}) {
    AmqpAddress address;
    ASSERT_TRUE(AmqpAddress::Parse(url, address)) << url;
    EXPECT_EQ(address.user + " " + address.password + " " + address.vhost +
                  " " + address.Masked(),
              expected);
  }
}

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
