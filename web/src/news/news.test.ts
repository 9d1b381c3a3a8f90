import { describe, expect, it } from "vitest";
import { ApiError } from "../api/api-error";
import type { NewsApi } from "./news-api";
import { createNewsFeedStore } from "./news-feed-store";
import { categoryLabel, heroAndRest, pictureAddress, publishedDate, type NewsArticle } from "./news-types";

const article = (id: number, featured = false, category = "NEWS"): NewsArticle => ({
  id,
  category,
  title: `Article ${id}`,
  shortDescription: "",
  content: "",
  imageUrl: null,
  featured,
  publishedAt: "2026-12-14T10:00:00Z",
});

describe("the dashboard's hero", () => {
  it.each<[string, number[], number[], number | null, number[]]>([
    ["no featured article: the first", [1, 2, 3, 4], [], 1, [2, 3, 4]],
    ["a featured third", [1, 2, 3, 4], [3], 3, [1, 2, 4]],
    ["the first featured of two", [1, 2, 3], [2, 3], 2, [1, 3]],
    ["a single article", [1], [], 1, []],
    ["none", [], [], null, []],
  ])("%s", (_name, ids, featured, hero, rest) => {
    const chosen = heroAndRest(ids.map((id) => article(id, featured.includes(id))));
    expect(chosen.hero?.id ?? null).toBe(hero);
    expect(chosen.rest.map((a) => a.id)).toEqual(rest);
  });
});

describe("what an article shows", () => {
  it("labels known categories and shows others raw; dates in the locale's short form", () => {
    expect(categoryLabel("PATCH_NOTES")).toBe("Patch Notes");
    expect(categoryLabel("OTHER")).toBe("OTHER");
    expect(publishedDate("2026-12-14T10:00:00Z", "en-US")).toBe("Dec 14, 2026");
    expect(publishedDate("soon", "en-US")).toBe("soon");
  });

  it.each([
    ["https://cdn.veldrin.test/a.png", "", true],
    ["http://cdn.veldrin.test/a.png", "", false],
    ["http://127.0.0.1:8080/media/a.png", "http://127.0.0.1:8080", true],
    ["http://127.0.0.1:8081/a.png", "http://127.0.0.1:8080", false],
    ["javascript:alert(1)", "", false],
    ["data:image/png;base64,AAAA", "", false],
    ["/relative.png", "", false],
    ["", "", false],
    [null, "", false],
  ])("picture %s (API %s) shown: %s", (url, api, shown) => {
    expect(pictureAddress(url, api) !== null).toBe(shown);
  });
});

describe("the news feed", () => {
  // Requests that the test answers one by one, in any order.
  function scripted() {
    const pending: Array<{ category: string; settle: (articles: NewsArticle[] | Error) => void }> = [];
    const api: NewsApi = {
      list: (category = "ALL") =>
        new Promise((resolve, reject) => {
          pending.push({ category, settle: (answer) => (answer instanceof Error ? reject(answer) : resolve(answer)) });
        }),
    };
    return { api, pending };
  }
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

  it("ignores an answer that arrives after the inputs changed, and after disposal", async () => {
    const { api, pending } = scripted();
    const feed = createNewsFeedStore(api);
    feed.getState().load("PATCH_NOTES", 24);
    feed.getState().load("NEWS", 24);
    pending[1]!.settle([article(2)]);
    await flush();
    pending[0]!.settle([article(1, false, "PATCH_NOTES")]);
    await flush();
    expect(feed.getState()).toMatchObject({ loading: false, error: null });
    expect(feed.getState().articles.map((a) => a.id)).toEqual([2]);

    feed.getState().load("ALL", 24);
    feed.getState().dispose();
    pending[2]!.settle(new ApiError(500, "late"));
    await flush();
    expect(feed.getState().error).toBeNull();
  });

  it("keeps the old list on a failure and shows its text, or the fallback", async () => {
    const { api, pending } = scripted();
    const feed = createNewsFeedStore(api);
    feed.getState().load("ALL", 4);
    pending[0]!.settle([article(1)]);
    await flush();
    feed.getState().load("ALL", 4);
    pending[1]!.settle(new ApiError(503, "API is not configured"));
    await flush();
    expect(feed.getState()).toMatchObject({ loading: false, error: "API is not configured" });
    expect(feed.getState().articles).toHaveLength(1);
    feed.getState().load("ALL", 4);
    pending[2]!.settle(new Error(""));
    await flush();
    expect(feed.getState().error).toBe("Unable to load news.");
  });
});
