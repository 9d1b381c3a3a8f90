// The game page after a repair that cannot start: the folder of the recorded installation is
// gone, the launcher refuses the repair, and a fresh install is offered beside it.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { nativeCalls, type FakeNativeOptions } from "./support/fake-native";
import { player, shell, signIn, usePageFlows } from "./support/page-flows";

const flows = usePageFlows("game-recovery");

const release = {
  version: "1.4.2",
  downloadUrl: "https://files.veldrin.test/veldrin-1.4.2.zip",
  size: 1_610_612_736,
  sha256: "c".repeat(64),
  executable: "veldrin/veldrin",
};
const installation = (state: string, installPath: string) => ({
  state,
  installPath,
  installedVersion: "1.4.2",
  executablePath: null,
  requiredBytes: null,
  availableBytes: null,
  message: state === "BROKEN" ? "The saved game installation is incomplete or unsafe." : null,
});
const healthy = { state: "HEALTHY", message: null, installedVersion: "1.4.2" };
const repairRequired = { state: "REPAIR_REQUIRED", message: "The installation is incomplete.", installedVersion: null };
const NOT_REPAIRABLE = "No repairable Veldrin installation was found.";
const progress = (state: string) => ({
  operation: "INSTALL",
  state,
  bytesDownloaded: release.size,
  totalBytes: release.size,
  bytesPerSecond: 0,
  etaSeconds: null,
  message: null,
  error: null,
});

async function gamePage(native: FakeNativeOptions) {
  await flows.control.publishGame(release);
  const page = await flows.open({ native });
  await signIn(page, player.username, player.password, false);
  await shell(page).waitFor();
  await page.getByRole("button", { name: "Game", exact: true }).click();
  return page;
}

const actions = (page: Page) => page.locator(".game-actions-bottom button").allInnerTexts();
const emit = (page: Page, event: string, payload: unknown) =>
  page.evaluate(([name, body]) => window.__fakeNative.emit(name as string, body), [event, payload] as const);
const answer = (page: Page, name: string, value: unknown) =>
  page.evaluate(([command, body]) => window.__fakeNative.answer(command as string, body), [name, value] as const);
const called = async (page: Page, name: string) => (await nativeCalls(page)).filter(([command]) => command === name);

describe("a repair that cannot start", () => {
  it("offers a fresh install beside it, and the install takes over", async () => {
    const page = await gamePage({
      answers: {
        get_game_installation: installation("BROKEN", "/games/gone"),
        validate_game_installation: repairRequired,
        "plugin:dialog|open": "/games/fresh",
      },
      refusals: { start_game_repair: NOT_REPAIRABLE },
    });
    await page.getByRole("button", { name: "Repair Veldrin" }).waitFor();
    expect(await actions(page)).toEqual(["Repair Veldrin"]);

    await page.getByRole("button", { name: "Repair Veldrin" }).click();
    await page.getByRole("alert").waitFor();
    expect(await page.getByRole("alert").innerText()).toBe(`Unable to start repair. ${NOT_REPAIRABLE}`);
    expect(await page.locator(".game-state-label").innerText()).toBe("Repair required");
    expect(await actions(page)).toEqual(["Repair Veldrin", "Choose location & install"]);
    const install = page.getByRole("button", { name: "Choose location & install" });
    expect(await install.isEnabled()).toBe(true);

    await install.click();
    await expect
      .poll(async () => (await called(page, "start_game_install")).map(([, args]) => args))
      .toEqual([{ installPath: "/games/fresh", game: release }]);
    await emit(page, "game-download-progress", progress("DOWNLOADING"));
    await answer(page, "get_game_installation", installation("READY", "/games/fresh"));
    await answer(page, "validate_game_installation", healthy);
    await emit(page, "game-download-progress", progress("READY"));
    await page.getByRole("button", { name: "Play Veldrin" }).waitFor();
    expect(await page.getByRole("alert").count()).toBe(0);
    await expect.poll(() => page.locator(".game-info-value").first().innerText()).toBe("/games/fresh");
    expect(await actions(page)).toEqual(["Play Veldrin", "Verify", "Repair"]);
  });

  it("is offered under Verify and Repair when the game still looks ready", async () => {
    const page = await gamePage({
      answers: { get_game_installation: installation("READY", "/games/veldrin"), validate_game_installation: healthy },
      refusals: {
        start_game_repair: "Repair is unavailable for this installation. Reinstall Veldrin into a new folder instead.",
      },
    });
    await page.getByRole("button", { name: "Repair", exact: true }).click();
    await page.getByRole("alert").waitFor();
    expect(await actions(page)).toEqual(["Play Veldrin", "Verify", "Repair", "Choose location & install"]);
    expect(await page.getByRole("button", { name: "Choose location & install" }).isEnabled()).toBe(true);
  });
});
