/*
 * Plays the server side of HTTP over loopback sockets, moved on by Step calls from the test. The
 * scripted peer gathers bytes across Steps until WholeRequest agrees, then answers or stalls,
 * while the proxy takes a connection through request, forwarding and reply within a single Step.
 * Sockets accepted from the client are non-blocking while a request is gathered and blocking while
 * a reply is written.
 */
#include "tests/support/scripted_http_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/loopback.h"

namespace testsupport {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  return addr;
}

void WriteAll(int fd, const std::string& data) {
  std::size_t off = 0;
  while (off < data.size()) {
    ssize_t w = write(fd, data.data() + off, data.size() - off);
    if (w <= 0) break;
    off += static_cast<std::size_t>(w);
  }
}

}  // namespace

int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the system choose; getsockname reads the choice back. Nothing reserves the port
  // after close.
  sockaddr_in addr = Loopback(0);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

bool CanConnect(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = Loopback(port);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(s);
  return ok;
}

// Content-Length counts just when it stands before the blank line, so the same text in a body is
// ignored; without it the body length is 0. With the blank line found at 40 and a length of 7, the
// body starts at 44 and the request is whole from 51 bytes on. The outputs are set once the
// headers are complete, even if the body is not.
bool WholeRequest(const std::string& text, std::size_t* headerEnd, std::size_t* bodyLength) {
  auto end = text.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  auto cl = text.find("Content-Length: ");
  std::size_t length = 0;
  if (cl != std::string::npos && cl < end) length = std::strtoul(text.c_str() + cl + 16, nullptr, 10);
  if (headerEnd) *headerEnd = end + 4;
  if (bodyLength) *bodyLength = length;
  return text.size() >= end + 4 + length;
}

LoopbackListener::LoopbackListener() {
  _fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = Loopback(0);
  bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(_fd, 8);
  socklen_t len = sizeof addr;
  getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
  _port = ntohs(addr.sin_port);
  // With nobody waiting, accept then returns -1 at once, which is how Step learns there is nothing
  // to do.
  fcntl(_fd, F_SETFL, O_NONBLOCK);
}

LoopbackListener::~LoopbackListener() {
  if (_fd >= 0) close(_fd);
}

std::string LoopbackListener::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(_port) + path;
}

int LoopbackListener::Accept() const { return accept(_fd, nullptr, nullptr); }

ScriptedHttpPeer::ScriptedHttpPeer(Respond respond) : _respond(std::move(respond)) {}

ScriptedHttpPeer::~ScriptedHttpPeer() { Close(); }

void ScriptedHttpPeer::Close() {
  if (_conn >= 0) close(_conn);
  _conn = -1;
}

void ScriptedHttpPeer::Step() {
  if (_conn < 0) {
    _conn = _listener.Accept();
    if (_conn < 0) return;
    fcntl(_conn, F_SETFL, O_NONBLOCK);
    _request.clear();
    _answered = false;
  }
  char buf[8192];
  ssize_t n;
  while ((n = read(_conn, buf, sizeof buf)) > 0) _request.append(buf, static_cast<std::size_t>(n));
  std::size_t headerEnd = 0, length = 0;
  bool whole = WholeRequest(_request, &headerEnd, &length);
  // The client gave up on a stalled answer, or left before its request was
  // whole (a probe that only connects): the next connection's turn.
  if (n == 0 && (_answered || !whole)) {
    Close();
    return;
  }
  // Either stalled or still incomplete: the bytes read so far stay in _request for the next Step.
  if (_answered || !whole) return;
  Requests.push_back(_request);
  LastRequest = _request;
  LastBody = _request.substr(headerEnd, length);
  std::string answer = _respond(_request);
  _answered = true;
  // The connection stays open with _answered set, the state that Stalling reports.
  if (answer.empty()) return;
  // Blocking again, because WriteAll stops at the first failed write and a full socket buffer
  // would otherwise cut the answer short.
  fcntl(_conn, F_SETFL, 0);
  WriteAll(_conn, answer);
  Close();
}

std::string ScriptedHttpPeer::Answer(int status, const std::string& body, const std::string& headers) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

DroppingProxy::DroppingProxy(int targetPort, std::function<bool(const std::string&)> dropAnswer)
    : _target(targetPort), _dropAnswer(std::move(dropAnswer)) {}

void DroppingProxy::Step() {
  int client = _listener.Accept();
  if (client < 0) return;
  std::string request = ReadRequest(client);
  fcntl(client, F_SETFL, 0);
  Requests.push_back(request);
  int server = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = Loopback(_target);
  std::string answer;
  if (connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    // One request per connection keeps the proxy simple.
    std::string forwarded = request;
    auto pos = forwarded.find("\r\n");
    // Placed right after the request line, this header asks the server to close when done, which
    // ends the read loop below.
    if (pos != std::string::npos) forwarded.insert(pos + 2, "Connection: close\r\n");
    WriteAll(server, forwarded);
    char buf[8192];
    ssize_t n;
    while ((n = read(server, buf, sizeof buf)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  }
  close(server);
  // The drop is decided after forwarding, so the server has already acted on the request when the
  // client sees just a closed connection.
  if (!_dropAnswer(request)) WriteAll(client, answer);
  close(client);
}

std::string DroppingProxy::ReadRequest(int fd) {
  fcntl(fd, F_SETFL, O_NONBLOCK);
  std::string text;
  char buf[8192];
  // Bounded: about a second for the client to send its request.
  for (int i = 0; i < 2000; ++i) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    if (WholeRequest(text)) break;
    if (n <= 0) {
      // A client driven from this same thread could not send the rest of its request while this
      // loop waits unless Pump moves it.
      if (Pump) Pump();
      usleep(500);
    }
  }
  return text;
}

}  // namespace testsupport
