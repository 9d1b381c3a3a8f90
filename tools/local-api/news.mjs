// The public news list.
import { HttpError } from "./http.mjs";

export const NEWS_MESSAGES = {
  limitInvalid: "The limit must be a whole number from 1 to 100.",
};

const DEFAULT_LIMIT = 24;
const MAX_LIMIT = 100;

function parseLimit(raw) {
  if (raw === null) return DEFAULT_LIMIT;
  const limit = /^\d{1,3}$/.test(raw) ? Number(raw) : NaN;
  if (!(limit >= 1 && limit <= MAX_LIMIT)) throw new HttpError(400, NEWS_MESSAGES.limitInvalid);
  return limit;
}

function listNews({ state, query }) {
  const limit = parseLimit(query.get("limit"));
  const category = query.get("category") ?? "ALL";
  // An unknown category is not an error: it simply has no articles.
  const matching = category === "ALL" ? state.news : state.news.filter((article) => article.category === category);
  const articles = [...matching]
    .sort((a, b) => b.publishedAt.localeCompare(a.publishedAt))
    .slice(0, limit)
    .map((article) => ({ ...article }));
  return { data: { articles } };
}

export const newsRoutes = [{ method: "GET", path: "/api/news", handler: listNews }];
