// HttpClient's wire on desktop and Android: libcurl's multi interface,
// advanced without threads when the client collects. TLS is always verified
// (the system's trust store, or the setting "tls_ca_file"), redirects are not
// followed, and answers over HttpClient::MaxResponseBytes fail.
#include <curl/curl.h>

#include <string>
#include <utility>

#include "engine/core/debug.h"
#include "engine/platform/http_client_transport.h"
#include "engine/platform/settings.h"

namespace engine {
namespace {

// One request on the wire; the request outlives it.
struct CurlTransfer {
  HttpRequest* request = nullptr;
  CURL* easy = nullptr;
  // Owned here because libcurl does not copy the list; it must last as long as the easy handle
  // uses it.
  curl_slist* headers = nullptr;
  // libcurl writes into this buffer during the transfer, so it must not be resized. It starts
  // zeroed, which lets Finish tell that no message was written.
  std::string errorBuffer = std::string(CURL_ERROR_SIZE + 1, '\0');
  bool tooLarge = false;
};

// Hands out the slot itself, so Multi can fill it and Shutdown can empty it. Release and Collect
// use this one because they have no need to create a handle.
CURLM*& MultiHandle() {
  static CURLM* multi = nullptr;
  return multi;
}

CURLM* Multi() {
  auto& multi = MultiHandle();
  if (!multi) {
    // Global set-up runs once per process and a failure is remembered, while the multi handle can
    // be made again after a Shutdown.
    static const bool globalInit = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!globalInit) return nullptr;
    multi = curl_multi_init();
  }
  return multi;
}

std::string HostOf(const std::string& url) {
  auto start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  auto end = url.find_first_of(":/?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

size_t Write(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<CurlTransfer*>(user);
  auto& body = HttpClientTransport::Response(*transfer->request).body;
  size_t n = size * count;
  // Checked before appending, so the body never passes the limit: with 1,048,000 bytes held, a
  // chunk of 576 still fits and one of 577 aborts.
  if (body.size() + n > HttpClient::MaxResponseBytes) {
    transfer->tooLarge = true;
    return 0;  // aborts the transfer
  }
  body.append(data, n);
  return n;
}

// Called with one header line at a time, not null-terminated, so the length goes along with the
// pointer. Returning the full count tells libcurl to carry on.
size_t Header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<CurlTransfer*>(user);
  size_t n = size * count;
  if (auto seconds = HttpClientTransport::RetryAfterSeconds(std::string_view(data, n)))
    HttpClientTransport::Response(*transfer->request).retryAfterSeconds = seconds;
  return n;
}

// Frees the transfer of `request` and its handles.
void Release(HttpRequest& request) {
  // The request's pointer is cleared as it is read, so a second Release finds null and does
  // nothing.
  auto* transfer = static_cast<CurlTransfer*>(std::exchange(HttpClientTransport::Transfer(request), nullptr));
  if (!transfer) return;
  if (transfer->easy) {
    if (auto* multi = MultiHandle()) curl_multi_remove_handle(multi, transfer->easy);
    curl_easy_cleanup(transfer->easy);
  }
  curl_slist_free_all(transfer->headers);
  delete transfer;
}

// Turns libcurl's result into the response and then frees the transfer, so the caller must not
// touch it afterwards.
void Finish(CurlTransfer& transfer, CURLcode code) {
  HttpRequest& request = *transfer.request;
  HttpResponse& response = HttpClientTransport::Response(request);
  if (code == CURLE_OK) {
    // CURLE_OK means an answer arrived, not that the server agreed: a 404 or a redirect ends here
    // too, with its status and no error.
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &response.status);
  } else {
    response.status = 0;
    std::string detail = transfer.errorBuffer.c_str();
    response.error = detail.empty() ? curl_easy_strerror(code) : detail;
    // Replaces the write error that libcurl reports when Write stops a transfer.
    if (transfer.tooLarge) response.error = HttpClientTransport::TooLargeError();
    // Drops whatever part of the body came in before the failure.
    response.body.clear();
    if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE || code == CURLE_SSL_CERTPROBLEM) {
      response.certificateRefused = true;
      Debug::LogError("HTTP: certificate of " + HostOf(HttpClientTransport::Url(request)) + " refused: " +
                      response.error);
    }
  }
  Release(request);
}

}  // namespace

std::string HttpClientTransport::Start(HttpRequest& request) {
  CURLM* multi = Multi();
  CURL* easy = multi ? curl_easy_init() : nullptr;
  if (!easy) return "HTTP client unavailable";
  auto* transfer = new CurlTransfer{};
  transfer->request = &request;
  transfer->easy = easy;
  // Linked straight away, so Release can find and free the transfer on the failure path below.
  Transfer(request) = transfer;
  // No 100-continue round trip; the body is sent whole with its length.
  transfer->headers = curl_slist_append(transfer->headers, "Expect:");
  transfer->headers = curl_slist_append(transfer->headers, "Content-Type: application/x-www-form-urlencoded");

  const std::string& body = Body(request);
  curl_easy_setopt(easy, CURLOPT_URL, Url(request).c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  // libcurl keeps this pointer without copying, so the request and its body must stay unchanged
  // until the transfer is released.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
  // Lets Collect get from a finished easy handle back to its transfer.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer.data());
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  std::string caFile = Settings::GetString("tls_ca_file");
  // libcurl copies string options such as this one, so the local string may go out of scope.
  if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());

  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    // Not added: nothing to remove from the multi handle.
    transfer->easy = nullptr;
    curl_easy_cleanup(easy);
    // With easy already null, this frees only the headers and the transfer, and clears the
    // request's pointer.
    Release(request);
    return "HTTP client refused the request";
  }
  // Starts the connection now rather than a frame later.
  int running = 0;
  // A transfer that ends during this call is not lost: its message stays queued until Collect
  // reads it.
  curl_multi_perform(multi, &running);
  return {};
}

void HttpClientTransport::Collect(std::vector<HttpRequest*>& ended) {
  CURLM* multi = MultiHandle();
  if (!multi) return;
  int running = 0;
  curl_multi_perform(multi, &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    char* user = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &user);
    auto* transfer = reinterpret_cast<CurlTransfer*>(user);
    if (!transfer) continue;
    // Read before Finish, which deletes the transfer and frees the handle the message belongs to.
    HttpRequest* request = transfer->request;
    Finish(*transfer, msg->data.result);
    ended.push_back(request);
  }
}

void HttpClientTransport::Stop(HttpRequest& request) { Release(request); }

// Emptying the slot lets the next Start create a fresh multi handle.
void HttpClientTransport::Shutdown() {
  if (auto*& multi = MultiHandle()) {
    curl_multi_cleanup(multi);
    multi = nullptr;
  }
}

}  // namespace engine
