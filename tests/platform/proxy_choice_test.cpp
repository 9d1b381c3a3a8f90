/*
 * Feeds choose_proxy a series of environment maps through a lookup function and checks which
 * variable supplies the proxy and which supplies the no-proxy list. For a name, the upper-case
 * form comes before the lower-case one, and an empty upper-case value falls through to the
 * lower-case one. The scheme's own variable comes before ALL_PROXY. HTTP_PROXY is not used for
 * https URLs, and it is passed over when REQUEST_METHOD is set. An empty expected string means
 * nothing was chosen.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/https_client.h"

namespace veldrin::platform {
namespace {

struct ProxyCase {
  const char* name;
  const char* url;
  std::map<std::string, std::string> environment;
  const char* proxy;
  const char* no_proxy;
};

TEST(ChooseProxy, ReadsUpperCaseFirstAndTheSchemeBeforeAllProxy) {
  const ProxyCase cases[] = {
      {"nothing set", "https://a/", {}, "", ""},
      {"https upper over lower",
       "https://a/",
       {{"HTTPS_PROXY", "http://up:1"}, {"https_proxy", "http://low:1"}},
       "http://up:1",
       ""},
      {"https lower alone", "https://a/", {{"https_proxy", "http://low:1"}}, "http://low:1", ""},
      {"empty upper falls to lower",
       "https://a/",
       {{"HTTPS_PROXY", ""}, {"https_proxy", "http://low:1"}},
       "http://low:1",
       ""},
      {"scheme before all",
       "https://a/",
       {{"ALL_PROXY", "http://all:1"}, {"https_proxy", "http://s:1"}},
       "http://s:1",
       ""},
      {"all proxy upper over lower",
       "https://a/",
       {{"ALL_PROXY", "http://all:1"}, {"all_proxy", "http://low:1"}},
       "http://all:1",
       ""},
      {"http proxy is not for https", "https://a/", {{"HTTP_PROXY", "http://h:1"}}, "", ""},
      {"http uses HTTP_PROXY", "http://a/", {{"HTTP_PROXY", "http://h:1"}}, "http://h:1", ""},
      {"HTTP_PROXY ignored under CGI",
       "http://a/",
       {{"HTTP_PROXY", "http://h:1"}, {"REQUEST_METHOD", "GET"}, {"ALL_PROXY", "http://all:1"}},
       "http://all:1",
       ""},
      {"no proxy upper over lower",
       "https://a/",
       {{"NO_PROXY", "up.example"}, {"no_proxy", "low.example"}},
       "",
       "up.example"},
      {"no proxy lower", "https://a/", {{"no_proxy", "low.example"}}, "", "low.example"},
  };
  for (const ProxyCase& c : cases) {
    // Names that are not in the map come back as nullopt, which keeps an unset variable apart from
    // one set to an empty string, as the "empty upper falls to lower" case needs.
    ProxyChoice choice = choose_proxy(c.url, [&](std::string_view name) {
      auto found = c.environment.find(std::string(name));
      return found == c.environment.end() ? std::nullopt
                                          : std::optional<std::string>(found->second);
    });
    EXPECT_EQ(choice.proxy, c.proxy) << c.name;
    EXPECT_EQ(choice.no_proxy, c.no_proxy) << c.name;
  }
}

}  // namespace
}  // namespace veldrin::platform
