// The flags every Chromium of the page's tooling runs with (the page tests' headless browser
// and the start-up benchmark's app window, which leaves out --disable-gpu unless asked, to run
// as an app window does): no GPU, QUIC, first-run or background network work, so that only the
// page is measured or tested; no sandbox of its own, which refuses to start as root and in
// containers without user namespaces.
export const CHROMIUM = "/usr/bin/chromium";

export const chromiumFlags = () => [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
