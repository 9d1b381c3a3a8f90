// Escape in headless Chromium: it closes the article and the overlay panel, and focus goes back
// to the button that opened them.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { player, shell, signIn, usePageFlows } from "./support/page-flows";

const flows = usePageFlows("escape-flows");

async function signedIn(): Promise<Page> {
  const page = await flows.open();
  await signIn(page, player.username, player.password, false);
  await shell(page).waitFor();
  return page;
}

const focusedText = (page: Page) => page.evaluate(() => document.activeElement?.textContent?.trim() ?? null);

describe("Escape", () => {
  it("closes the article, and focus is back on its Read article button", async () => {
    const page = await signedIn();
    await page.getByRole("button", { name: "News", exact: true }).click();
    const read = page.getByRole("button", { name: "Read article" }).first();
    await read.click();
    const modal = page.getByRole("dialog");
    await modal.waitFor();
    await modal.locator(".article-content").click();
    await page.keyboard.press("Escape");
    await modal.waitFor({ state: "detached" });
    expect(await read.evaluate((button) => button === document.activeElement)).toBe(true);
  });

  it("closes the friends panel from its field and the notifications panel, each giving focus back", async () => {
    const page = await signedIn();
    const panel = page.locator(".overlay-panel");
    await page.getByRole("button", { name: /^Friends/ }).click();
    await page.getByPlaceholder("Exact username").fill("someone");
    await page.keyboard.press("Escape");
    await panel.waitFor({ state: "detached" });
    expect(await focusedText(page)).toMatch(/^Friends/);

    await page.getByRole("button", { name: /^Notifications/ }).click();
    await panel.waitFor();
    await page.keyboard.press("Escape");
    await panel.waitFor({ state: "detached" });
    expect(await focusedText(page)).toMatch(/^Notifications/);
    // Closed, Escape does nothing more.
    await page.keyboard.press("Escape");
    expect(await panel.count()).toBe(0);
  });
});
