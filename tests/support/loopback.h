#pragma once
// Loopback ports for tests: one that is free now, whether one answers.
namespace testsupport {

// A port on 127.0.0.1 that nothing listened on a moment ago.
int FreePort();
// Whether something accepts connections on 127.0.0.1:port.
bool CanConnect(int port);

}  // namespace testsupport
