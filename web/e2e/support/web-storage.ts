// Everything the page could have kept in the engine's storage, as text, for looking for tokens.
import type { Page } from "playwright-core";

export async function webStorageText(page: Page): Promise<string> {
  return page.evaluate(async () => {
    const dump = (storage: Storage) =>
      Array.from({ length: storage.length }, (_, i) => {
        const key = storage.key(i)!;
        return `${key}=${storage.getItem(key)}`;
      });
    const databases = (await indexedDB.databases()).map((db) => `indexedDB:${db.name}`);
    const caches = "caches" in window ? (await window.caches.keys()).map((key) => `cache:${key}`) : [];
    return [...dump(localStorage), ...dump(sessionStorage), ...databases, ...caches, `cookie:${document.cookie}`].join(
      "\n",
    );
  });
}
