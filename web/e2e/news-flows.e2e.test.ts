// The dashboard and the news pages in headless Chromium against the local web API.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { player, shell, signIn, usePageFlows } from "./support/page-flows";

const flows = usePageFlows("news-flows");

const article = (id: number, fields: Record<string, unknown> = {}) => ({
  id,
  category: "NEWS",
  title: `Article ${id}`,
  shortDescription: `Teaser ${id}`,
  content: `Body ${id}`,
  imageUrl: null,
  featured: false,
  publishedAt: "2026-12-14T10:00:00.000Z",
  ...fields,
});
const envelope = (articles: unknown[]) => ({ success: true, data: { articles } });
// What a page would run if it ever turned text into markup.
const PAYLOAD = '<img src=x onerror="window.__pwned=1"><script>window.__pwned=1</script>';

async function signedIn(): Promise<Page> {
  const page = await flows.open();
  await signIn(page, player.username, player.password, false);
  await shell(page).waitFor();
  return page;
}

const titles = (page: Page, selector: string) => page.locator(selector).allInnerTexts();

describe("the dashboard", () => {
  it("puts a featured third article in the hero and the others in the cards", async () => {
    await flows.control.scenario({
      path: "/api/news?category=ALL&limit=4",
      body: envelope([article(1), article(2), article(3, { featured: true, category: "OTHER" }), article(4)]),
    });
    const page = await signedIn();
    await page.locator(".hero-title").waitFor();
    expect(await page.locator(".hero-title").innerText()).toBe("Article 3");
    expect(await page.locator(".hero-chip").innerText()).toBe("OTHER");
    await expect.poll(() => titles(page, ".article-title-compact")).toEqual(["Article 1", "Article 2", "Article 4"]);
    await page.getByRole("button", { name: "Play now" }).click();
    expect(await page.locator(".page-column").getAttribute("data-page")).toBe("game");
  });

  it("a failure shows in the hero and the grid, each with Try again", async () => {
    await flows.control.scenario({
      path: "/api/news?category=ALL&limit=4",
      status: 500,
      body: "<html>down</html>",
      contentType: "text/html",
      once: true,
    });
    const page = await signedIn();
    await page.getByRole("heading", { name: "News is temporarily unavailable." }).waitFor();
    await page.getByRole("heading", { name: "Unable to load news" }).waitFor();
    expect(await page.getByRole("button", { name: "Try again" }).count()).toBe(2);
    await page.getByRole("button", { name: "Try again" }).first().click();
    await page.locator(".hero-title").waitFor();
  });
});

describe("the news pages", () => {
  it("ignores a late answer for an earlier chip", async () => {
    const page = await signedIn();
    await page.getByRole("button", { name: "News", exact: true }).click();
    await page.locator(".article-title").first().waitFor();
    // The addresses of the answers the page has read, so the test can tell when the late one is.
    await page.evaluate(() => {
      const read = Response.prototype.text;
      const seen = window as unknown as { answersRead: string[] };
      seen.answersRead = [];
      Response.prototype.text = async function (this: Response) {
        const body = await read.call(this);
        seen.answersRead.push(this.url);
        return body;
      };
    });
    await flows.control.scenario({
      path: "/api/news?category=PATCH_NOTES&limit=24",
      delayMs: 1_500,
      body: envelope([article(50, { category: "PATCH_NOTES", title: "Late patch notes" })]),
      once: true,
    });
    await page.getByRole("button", { name: "Patch Notes", exact: true }).nth(1).click();
    await page.getByRole("button", { name: "Events", exact: true }).click();
    const categories = () => page.locator(".article-meta span:first-child").allInnerTexts();
    await expect.poll(async () => [...new Set(await categories())]).toEqual(["EVENTS"]);
    // Whatever the late answer changes is drawn in the microtasks after its read, before the
    // page runs this test's next script.
    const lateRead = () =>
      page.evaluate(() =>
        (window as unknown as { answersRead: string[] }).answersRead.some((url) => url.includes("PATCH_NOTES")),
      );
    await expect.poll(lateRead, { timeout: 10_000 }).toBe(true);
    expect(await titles(page, ".article-title")).not.toContain("Late patch notes");
    expect([...new Set(await categories())]).toEqual(["EVENTS"]);
    const requests = (await flows.control.requests())
      .map((request) => request.path)
      .filter((path) => path.startsWith("/api/news?"));
    expect(requests.slice(-3)).toEqual([
      "/api/news?category=ALL&limit=24",
      "/api/news?category=PATCH_NOTES&limit=24",
      "/api/news?category=EVENTS&limit=24",
    ]);
  });

  it("opens an article as plain text, markup and all, and never runs it", async () => {
    await flows.control.scenario({
      path: "/api/news?category=PATCH_NOTES&limit=24",
      body: envelope([
        article(9, {
          category: "PATCH_NOTES",
          title: `Title ${PAYLOAD}`,
          shortDescription: PAYLOAD,
          content: `Line one\nLine two ${PAYLOAD}`,
        }),
      ]),
    });
    const page = await signedIn();
    await page.getByRole("button", { name: "Patch Notes", exact: true }).click();
    await page.getByRole("button", { name: "Read article" }).click();
    const modal = page.getByRole("dialog");
    await modal.waitFor();
    expect(await modal.locator(".article-content").innerText()).toBe(`Line one\nLine two ${PAYLOAD}`);
    expect(await modal.locator(".article-modal-title").innerText()).toBe(`Title ${PAYLOAD}`);
    expect(await page.evaluate(() => "__pwned" in window)).toBe(false);
    // The modal covers the whole window, over the shell's own layers.
    await expect.poll(() => modal.evaluate((element) => element.getBoundingClientRect().top)).toBe(32);
    await page.getByRole("button", { name: "Close article" }).last().click();
    await modal.waitFor({ state: "detached" });
  });
});
