import { defineConfig } from "vitest/config";

// The browser check: builds the page, serves it on the loopback interface and opens it in
// headless Chromium.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.test.ts"],
    environment: "node",
    testTimeout: 60_000,
    // Polled conditions may take a while on a machine busy with the other suites.
    expect: { poll: { timeout: 10_000, interval: 100 } },
    hookTimeout: 90_000,
  },
});
