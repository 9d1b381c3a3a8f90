// The game page, the launcher update section and analytics in headless Chromium, with the
// fake native side driving the progress and process events as the launcher would.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { nativeCalls, type FakeNativeOptions } from "./support/fake-native";
import { player, shell, signIn, usePageFlows } from "./support/page-flows";

const flows = usePageFlows("game-flows");

const GIB = 1_073_741_824;
const release = {
  version: "1.4.2",
  downloadUrl: "https://files.veldrin.test/veldrin-1.4.2.zip",
  size: 1.5 * GIB,
  sha256: "c".repeat(64),
  executable: "veldrin/veldrin",
};
const installation = (state: string, installPath: string | null = "/games/veldrin") => ({
  state,
  installPath,
  installedVersion: state === "NOT_INSTALLED" ? null : "1.4.2",
  executablePath: null,
  requiredBytes: null,
  availableBytes: state === "NOT_INSTALLED" ? null : 20 * GIB,
  message: null,
});
const healthy = { state: "HEALTHY", message: null, installedVersion: "1.4.2" };
const progress = (operation: string, state: string, done = 0, extra: object = {}) => ({
  operation,
  state,
  bytesDownloaded: done,
  totalBytes: release.size,
  bytesPerSecond: 0,
  etaSeconds: null,
  message: null,
  error: null,
  ...extra,
});

async function gamePage(native: FakeNativeOptions | false = {}, publish = true) {
  if (publish) await flows.control.publishGame(release);
  const page = await flows.open({ native });
  await signIn(page, player.username, player.password, false);
  await shell(page).waitFor();
  await page.getByRole("button", { name: "Game", exact: true }).click();
  return page;
}

const shown = (page: Page) => page.locator(".game-page").getAttribute("data-shown-state");
const label = (page: Page) => page.locator(".game-state-label").innerText();
const statusText = (page: Page) => page.locator(".game-status-text").innerText();
const emit = (page: Page, event: string, payload: unknown) =>
  page.evaluate(([name, body]) => window.__fakeNative.emit(name as string, body), [event, payload] as const);
const answer = (page: Page, name: string, value: unknown) =>
  page.evaluate(([command, body]) => window.__fakeNative.answer(command as string, body), [name, value] as const);
const called = async (page: Page, name: string) => (await nativeCalls(page)).filter(([command]) => command === name);

describe("installing", () => {
  it("installs with live progress, pause and resume, then is ready to play", async () => {
    const page = await gamePage({ answers: { "plugin:dialog|open": "/games/veldrin" } });
    await page.getByRole("button", { name: "Choose location & install" }).click();
    await expect.poll(() => statusText(page)).toBe("Preparing secure download…");
    expect((await called(page, "start_game_install"))[0]![1]).toEqual({ installPath: "/games/veldrin", game: release });
    const dialog = (await called(page, "plugin:dialog|open"))[0]![1];
    expect(dialog).toEqual({
      options: { directory: true, multiple: false, title: "Choose Veldrin installation folder" },
    });

    await emit(page, "game-download-progress", progress("INSTALL", "DOWNLOADING", 0.5 * GIB));
    await expect
      .poll(() => page.locator(".game-progress-line").innerText())
      .toMatch(/33% downloaded\s+0\.5 GB \/ 1\.5 GB/);
    await page.getByRole("button", { name: "Pause" }).click();
    await emit(page, "game-download-progress", progress("INSTALL", "PAUSED", 0.5 * GIB));
    // Paused is said once, by the headline; the figures stay.
    await expect.poll(() => label(page)).toBe("Download paused");
    const status = await page.locator(".game-status").innerText();
    expect(status.split("Download paused").length - 1).toBe(1);
    expect(await page.locator(".game-progress-line").innerText()).toMatch(/33% downloaded\s+0\.5 GB \/ 1\.5 GB/);
    expect(await page.locator(".game-info-value").first().innerText()).toBe("/games/veldrin");
    await page.getByRole("button", { name: "Resume" }).click();
    await emit(page, "game-download-progress", progress("INSTALL", "VERIFYING", release.size));
    await page.getByText("Finishing secure installation…").waitFor();
    expect(await label(page)).toBe("Verifying archive");
    expect((await called(page, "pause_game_download")).length).toBe(1);
    expect((await called(page, "resume_game_download")).length).toBe(1);

    await answer(page, "get_game_installation", installation("READY"));
    await answer(page, "validate_game_installation", healthy);
    await emit(page, "game-download-progress", progress("INSTALL", "READY", release.size));
    await page.getByRole("button", { name: "Play Veldrin" }).waitFor();
    expect(await label(page)).toBe("Ready to play");
    await expect
      .poll(() => page.locator(".game-info-value").allInnerTexts())
      .toEqual(["/games/veldrin", "1.5 GB download · 20 GB available", "Installation path and executable available"]);
  });

  it("a refused start shows its text and the launcher's, and offers the install again; a closed dialog changes nothing", async () => {
    const page = await gamePage({
      answers: { "plugin:dialog|open": null },
      refusals: { start_game_install: "Choose an empty installation folder." },
    });
    const install = page.getByRole("button", { name: "Choose location & install" });
    await install.click();
    await page.waitForTimeout(200);
    expect(await page.getByRole("alert").count()).toBe(0);
    expect(await called(page, "start_game_install")).toEqual([]);

    await answer(page, "plugin:dialog|open", "/games/not-empty");
    await install.click();
    await page.getByRole("alert").waitFor();
    expect(await page.getByRole("alert").innerText()).toBe(
      "Unable to start the installation. Choose an empty installation folder.",
    );
    expect(await shown(page)).toBe("NOT_INSTALLED");
    expect(await install.isEnabled()).toBe(true);
  });

  it("repairs a broken installation", async () => {
    const page = await gamePage({
      answers: {
        get_game_installation: installation("BROKEN"),
        validate_game_installation: {
          state: "REPAIR_REQUIRED",
          message: "The Veldrin executable is missing.",
          installedVersion: "1.4.2",
        },
      },
    });
    await page.getByRole("button", { name: "Repair Veldrin" }).click();
    expect((await called(page, "start_game_repair"))[0]![1]).toEqual({ game: release });
    await expect.poll(() => statusText(page)).toBe("Preparing verified repair…");
    await emit(page, "game-download-progress", progress("REPAIR", "INSTALLING", release.size));
    await answer(page, "get_game_installation", installation("READY"));
    await answer(page, "validate_game_installation", healthy);
    await emit(page, "game-download-progress", progress("REPAIR", "READY", release.size));
    await page.getByRole("button", { name: "Play Veldrin" }).waitFor();
    await expect
      .poll(() => page.locator(".game-info-value").nth(2).innerText())
      .toBe("Installation path and executable available");
  });
});

describe("playing", () => {
  it("shows the running game and its end, and a failure without text", async () => {
    const page = await gamePage({
      answers: {
        get_game_installation: installation("READY"),
        validate_game_installation: healthy,
        launch_game: { pid: 7, gameVersion: "1.4.2" },
      },
    });
    await page.getByRole("button", { name: "Play Veldrin" }).click();
    await page.getByRole("button", { name: "Starting Veldrin…" }).waitFor();
    const status = (state: string) => ({
      state,
      pid: 7,
      gameVersion: "1.4.2",
      exitCode: state === "EXITED" ? 0 : null,
      error: null,
    });
    await emit(page, "game-process-status", status("STARTED"));
    await page.locator(".game-running").waitFor();
    expect(await label(page)).toBe("Veldrin is running");
    await emit(page, "game-process-status", status("EXITED"));
    await page.getByRole("button", { name: "Play Veldrin" }).click();
    await emit(page, "game-process-status", status("FAILED"));
    await page.getByRole("alert").waitFor();
    expect(await page.getByRole("alert").innerText()).toBe("The game process ended unexpectedly.");
    expect(await label(page)).toBe("Ready to play");
  });

  it("in a plain browser the game page says where installing works", async () => {
    const page = await gamePage(false);
    expect(await label(page)).toBe("Not installed");
    await expect
      .poll(() => statusText(page))
      .toBe("Native installation services are available in the desktop launcher.");
    await page.getByRole("button", { name: "Choose location & install" }).click();
    expect(await page.getByRole("alert").count()).toBe(0);
    expect(flows.problems()).toEqual([]);
  });
});

describe("launcher updates", () => {
  const check = (state: "CURRENT" | "AVAILABLE") => ({
    state,
    currentVersion: "0.1.7",
    availableVersion: state === "AVAILABLE" ? "0.1.8" : null,
    message: state === "AVAILABLE" ? "Veldrin Launcher 0.1.8 is available." : "Veldrin Launcher is up to date.",
  });

  it("checks, installs with progress, and comes back from a failure", async () => {
    const page = await gamePage({ answers: { check_launcher_update: check("CURRENT") } });
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    const section = page.getByTestId("launcher-updates");
    await section.getByRole("button", { name: "Check" }).click();
    await section.getByText("Veldrin Launcher is up to date.").waitFor();

    await answer(page, "check_launcher_update", check("AVAILABLE"));
    await section.getByRole("button", { name: "Check" }).click();
    await section.getByText("Version 0.1.8 is ready").waitFor();
    await section.getByRole("button", { name: "Install update" }).click();
    await section.getByText("Preparing secure update…").waitFor();
    const update = (state: string, downloaded: number, total: number | null, error: string | null = null) =>
      emit(page, "launcher-update-progress", {
        state,
        downloadedBytes: downloaded,
        totalBytes: total,
        message: "Downloading signed update…",
        error,
      });
    await update("DOWNLOADING", 512, 1024);
    await expect
      .poll(() => section.locator(".update-progress-line").innerText())
      .toMatch(/Downloading signed update…\s+50%/);
    expect(await section.getByRole("button", { name: "Check" }).isDisabled()).toBe(true);
    await update("FAILED", 512, 1024, "Launcher update verification or installation failed.");
    await section.getByRole("alert").waitFor();
    expect(await section.getByRole("alert").innerText()).toBe("Launcher update verification or installation failed.");
    await section.getByRole("button", { name: "Install update" }).waitFor();
  });
});

describe("analytics and presence", () => {
  it("registers the installation, reports the session and the game, and closes on unload", async () => {
    const page = await gamePage({
      answers: {
        get_game_installation: installation("READY"),
        validate_game_installation: healthy,
        launch_game: { pid: 7, gameVersion: "1.4.2" },
      },
    });
    await page.getByRole("button", { name: "Play Veldrin" }).click();
    await emit(page, "game-process-status", {
      state: "STARTED",
      pid: 7,
      gameVersion: "1.4.2",
      exitCode: null,
      error: null,
    });
    await page.locator(".game-running").waitFor();
    await expect
      .poll(async () => (await flows.control.analytics()).events.map((e) => e.event.type), { timeout: 10_000 })
      .toEqual(["APP_INSTALLED", "APP_STARTED", "GAME_STARTED"]);
    const id = await page.evaluate(() => localStorage.getItem("veldrin.installation-id"));
    await page.reload();
    await expect.poll(async () => (await flows.control.analytics()).events.at(-1)?.event.type).toBe("APP_CLOSED");

    const { installs, events, heartbeats } = await flows.control.analytics();
    expect(installs.map((install) => install.body.installationId)).toEqual([id]);
    expect(events.every((e) => e.userId === "user-1" && e.event.installationId === id)).toBe(true);
    expect(events.find((e) => e.event.type === "GAME_STARTED")!.event.gameVersion).toBe("1.4.2");
    expect(events[0]!.event).not.toHaveProperty("gameVersion");
    expect(heartbeats.map((beat) => beat.body.status)).toEqual(["IN_LAUNCHER", "IN_GAME"]);
    // The preference is off for a new account: the play click never left the page.
    expect(events.map((e) => e.event.type)).not.toContain("PLAY_BUTTON_CLICKED");
  });
});
