// News articles as the web API lists them, and how their categories and dates are shown.
import { isFlag, isId, isText, orAbsent, record, type Checked } from "../api/answer-shape";

export const isArticle = record({
  id: isId,
  category: isText,
  title: isText,
  shortDescription: isText,
  content: isText,
  imageUrl: orAbsent(isText),
  featured: orAbsent(isFlag),
  publishedAt: isText,
});
export type NewsArticle = Checked<typeof isArticle>;

export const NEWS_CATEGORIES = [
  { value: "ALL", label: "All" },
  { value: "PATCH_NOTES", label: "Patch Notes" },
  { value: "NEWS", label: "News" },
  { value: "MAINTENANCE", label: "Maintenance" },
  { value: "EVENTS", label: "Events" },
] as const;

export function categoryLabel(category: string): string {
  return NEWS_CATEGORIES.find((entry) => entry.value === category)?.label ?? category;
}

// A date no parser reads is shown as it came rather than as "Invalid Date".
export function publishedDate(publishedAt: string, locale?: string): string {
  const date = new Date(publishedAt);
  if (Number.isNaN(date.getTime())) return publishedAt;
  return date.toLocaleDateString(locale, { day: "numeric", month: "short", year: "numeric" });
}

// The dashboard's hero: the first featured article, else the first; the cards are the rest.
export function heroAndRest(articles: readonly NewsArticle[]): { hero: NewsArticle | null; rest: NewsArticle[] } {
  const hero = articles.find((article) => article.featured) ?? articles[0] ?? null;
  return { hero, rest: articles.filter((article) => article !== hero) };
}

// Pictures come only from https addresses or the web API's own origin, and never through CSS.
export function pictureAddress(imageUrl: string | null | undefined, apiBase: string): string | null {
  if (!imageUrl) return null;
  let url: URL;
  try {
    url = new URL(imageUrl);
  } catch {
    return null;
  }
  if (url.protocol === "https:") return imageUrl;
  if (apiBase !== "" && url.origin === new URL(apiBase).origin) return imageUrl;
  return null;
}
