import { expect, it } from "vitest";
import { launcherVersionText } from "./build-constants";

it("shows the build's version trimmed, or development without one", () => {
  expect(launcherVersionText(" 0.1.7\n")).toBe("0.1.7");
  expect(launcherVersionText("")).toBe("development");
  expect(launcherVersionText("  \t")).toBe("development");
});
