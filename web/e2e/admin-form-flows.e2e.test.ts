// The publish center's form controls in headless Chromium against the local web API.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { admin, signIn, usePageFlows } from "./support/page-flows";

const flows = usePageFlows("admin-form-flows");

async function contentTab(tab: string): Promise<Page> {
  const page = await flows.open({ path: "/admin" });
  await signIn(page, admin.username, admin.password, false);
  await page.getByRole("heading", { name: "Control Center", exact: true }).waitFor();
  await page.getByRole("button", { name: "Content", exact: true }).click();
  await page.getByRole("button", { name: tab, exact: true }).click();
  return page;
}

// How the engine would draw each control: its own (system) look, or the page's fill and border.
const looks = (page: Page) =>
  page.locator(".cc-form input, .cc-form select").evaluateAll((controls) =>
    controls.map((control) => {
      const style = getComputedStyle(control);
      return { appearance: style.appearance, background: style.backgroundColor, border: style.borderTopColor };
    }),
  );

describe("the publish forms", () => {
  it("draw their drop-downs and check boxes with the page's own dark field style", async () => {
    const page = await contentTab("Launcher update");
    await page.getByRole("button", { name: "Save launcher release" }).waitFor();
    const all = await looks(page);
    expect(all.length).toBeGreaterThan(3);
    for (const look of all) expect(look.appearance).toBe("none");
    const select = await page
      .locator("select[name=channel]")
      .evaluate((element) => getComputedStyle(element).backgroundColor);
    const text = await page
      .locator("input[name=version]")
      .evaluate((element) => getComputedStyle(element).backgroundColor);
    expect(select).toBe(text);
    const box = page.getByLabel("Publish immediately");
    await box.check();
    expect(await box.isChecked()).toBe(true);
    await expect
      .poll(() => box.evaluate((element) => getComputedStyle(element).backgroundColor))
      .toBe("rgb(255, 255, 255)");
  });

  it("keep a typed 0 in the archive size, where the field's minimum refuses it", async () => {
    const page = await contentTab("Game release");
    const size = page.getByLabel("Archive size (bytes)", { exact: true });
    await size.fill("0");
    expect(await size.inputValue()).toBe("0");
    expect(await size.evaluate((input) => (input as HTMLInputElement).validity.rangeUnderflow)).toBe(true);
    await size.fill("2048");
    expect(await size.inputValue()).toBe("2048");
    await size.fill("");
    expect(await size.inputValue()).toBe("");
  });
});
