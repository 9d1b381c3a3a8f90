// Both servers of the fixture listen on 127.0.0.1 only, and close without waiting for idle
// keep-alive connections or requests a scenario keeps hanging.
export const HOST = "127.0.0.1";

// The port it listens on (a free one for port 0).
export function listenOnLoopback(server, port) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, HOST, () => {
      server.off("error", reject);
      resolve(server.address().port);
    });
  });
}

export function closeNow(server) {
  return new Promise((resolve) => {
    server.close(() => resolve());
    server.closeAllConnections();
  });
}
