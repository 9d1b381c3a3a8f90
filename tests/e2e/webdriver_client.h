#pragma once
// What the end-to-end tests need of WebDriver: WebKitWebDriver in a process group of its own,
// which starts the automation launcher, and the few session commands the tests send it.

#include <chrono>
#include <optional>
#include <string>

#include "common/json.h"

namespace veldrin::e2e {

struct Reply {
  long status = 0;  // 0 when nothing answered
  Json body;        // discarded when the answer is not JSON
};

// One HTTP request to a loopback server, with a JSON body when one is given.
Reply http_request(const std::string& method, const std::string& url, const Json* body = nullptr);

// Why the test cannot run here ("" when it can): no display, or no WebKitWebDriver.
std::string missing_desktop();

// A loopback TCP port that was free a moment ago.
int free_port();

// The driver on a free port, in a process group of its own so that the launcher it starts
// (and the launcher's web processes) end with it.
class Driver {
 public:
  // With a target ("127.0.0.1:<port>"), the driver starts no launcher: its session attaches
  // to one already running with WEBKIT_INSPECTOR_SERVER at that address.
  explicit Driver(const std::string& target = "");
  ~Driver() { stop(); }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Whether the driver answers /status; base() is its address.
  bool ready() const { return ready_; }
  const std::string& base() const { return base_; }

  // The automation launcher that the driver started, or 0 while none runs (or it was not
  // the driver's to start).
  int launcher_pid() const;

  // Whether the launcher that the driver started ended within five seconds: deleting the
  // session ends it, and the page cannot quit it (quitting is the tray's).
  bool launcher_ended() const;

  // Ends the driver and every process of its group; false when one of them outlived even a
  // SIGKILL for a few seconds.
  bool stop();

 private:
  int pid_ = 0;
  bool ready_ = false;
  std::string base_;
};

// A WebDriver session on the automation launcher. Element commands take the element
// reference that find() gives.
class Session {
 public:
  // Starts the launcher through the driver; nullopt with why in *failure (the driver is not
  // up, or its answer).
  static std::optional<Session> start(const Driver& driver, std::string* failure);

  Reply command(const std::string& method, const std::string& path,
                const Json* body = nullptr) const;

  // The reference of the first element that the CSS selector or XPath matches, or "".
  std::string find_css(const std::string& selector) const;
  std::string find_xpath(const std::string& xpath) const;
  // The same, asked again until the deadline; "" when nothing matched in time.
  std::string wait_for_css(const std::string& selector, std::chrono::milliseconds timeout) const;
  std::string wait_for_xpath(const std::string& xpath, std::chrono::milliseconds timeout) const;

  bool type(const std::string& element, const std::string& text) const;
  bool click(const std::string& element) const;
  bool selected(const std::string& element) const;
  // The element's innerText as the page lays it out. The driver's own element text is not
  // used: WebKitWebDriver counts an element with overflow:hidden around its text (an ellipsis
  // label) as not displayed and reads it as "".
  std::string inner_text(const std::string& element) const;

  // The page's visible text, for failure messages.
  std::string page_text() const;

  // Deletes the session; the launcher itself ends with the driver.
  void end();

 private:
  Session(std::string base, std::string id) : base_(std::move(base)), id_(std::move(id)) {}
  std::string find(const std::string& strategy, const std::string& value) const;
  std::string wait_for(const std::string& strategy, const std::string& value,
                       std::chrono::milliseconds timeout) const;

  std::string base_;
  std::string id_;
};

// Runs a script in the session's page; its value, or null when the driver answered none.
Json run_script(const Session& session, const std::string& script, Json args = Json::array());

// Runs an asynchronous script, which calls its last argument with the value; that value, or
// {webdriver: <the driver's answer>}.
Json run_async(const Session& session, const std::string& script, Json args = Json::array());

}  // namespace veldrin::e2e
