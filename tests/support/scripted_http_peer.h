#pragma once
// HTTP peers on a loopback port for answers a real server never gives, both
// stepped from the test's own loop (no threads): the client under test and
// the peer take turns, so a test on the manual clock decides what happens when.
//
// ScriptedHttpPeer serves one connection at a time: it reads a whole request
// (its headers and Content-Length bytes of body), then writes what `respond`
// makes of it and closes. An empty answer stalls the connection instead,
// until the client gives up on it.
//
// DroppingProxy forwards each request to a real server on another loopback
// port and its answer back, except the answers `dropAnswer` picks: for those
// it closes the connection after the server has processed the request.
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A listening socket on 127.0.0.1, on a port of the system's choosing.
class LoopbackListener {
 public:
  LoopbackListener();
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return _port; }
  // http://127.0.0.1:<port><path>
  std::string Url(const std::string& path) const;
  // A waiting connection (non-blocking), or -1.
  int Accept() const;

 private:
  int _fd = -1;
  int _port = 0;
};

class ScriptedHttpPeer {
 public:
  using Respond = std::function<std::string(const std::string& request)>;
  explicit ScriptedHttpPeer(Respond respond);
  ~ScriptedHttpPeer();
  ScriptedHttpPeer(const ScriptedHttpPeer&) = delete;
  ScriptedHttpPeer& operator=(const ScriptedHttpPeer&) = delete;

  int Port() const { return _listener.Port(); }
  std::string Url(const std::string& path = "/hq") const { return _listener.Url(path); }

  // Moves the current connection on as far as it can without waiting.
  void Step();
  // A request was taken and left without an answer.
  bool Stalling() const { return _conn >= 0 && _answered; }

  // A whole answer: status line, Content-Length, "Connection: close", the
  // extra header lines (each ending in \r\n), the body.
  static std::string Answer(int status, const std::string& body, const std::string& headers = "");

  // Every whole request taken, in order, and the last one's body.
  std::vector<std::string> Requests;
  std::string LastRequest, LastBody;

 private:
  void Close();

  Respond _respond;
  LoopbackListener _listener;
  int _conn = -1;
  std::string _request;
  bool _answered = false;
};

class DroppingProxy {
 public:
  DroppingProxy(int targetPort, std::function<bool(const std::string& request)> dropAnswer);

  int Port() const { return _listener.Port(); }
  std::string Url(const std::string& path = "/hq") const { return _listener.Url(path); }

  // Serves whatever connection is waiting, one at a time, to its end.
  void Step();

  std::vector<std::string> Requests;
  // Called while a request is awaited: the client's side must move too.
  std::function<void()> Pump;

 private:
  std::string ReadRequest(int fd);

  int _target;
  std::function<bool(const std::string&)> _dropAnswer;
  LoopbackListener _listener;
};

// Whether `text` holds a whole request: its headers and, by Content-Length,
// its body. `headerEnd` and `bodyLength` get where the body starts and its size.
bool WholeRequest(const std::string& text, std::size_t* headerEnd = nullptr, std::size_t* bodyLength = nullptr);

}  // namespace testsupport
