// The news loader of the dashboard and the news pages. Only the answer to the latest request
// counts: one that arrives after the inputs changed again, or after the view is gone, is
// ignored.
import { messageOf } from "../api/api-error";
import { answerAs, isFlag, isId, isText, listOf, orAbsent, record } from "../api/answer-shape";
import type { WebApiClient } from "../api/web-api-client";
import { createPageStore, type PageStore } from "../stores/page-store";
import type { NewsArticle } from "./news-types";

export interface NewsApi {
  list(category?: string, limit?: number): Promise<NewsArticle[]>;
}

const isArticle = record({
  id: isId,
  category: isText,
  title: isText,
  shortDescription: isText,
  content: isText,
  imageUrl: orAbsent(isText),
  featured: orAbsent(isFlag),
  publishedAt: isText,
});

// No answer (204) or no list at all means no news; a list must hold articles.
const isNewsAnswer = orAbsent(record({ articles: orAbsent(listOf(isArticle)) }));

export function createNewsApi(api: WebApiClient): NewsApi {
  return {
    list: async (category = "ALL", limit = 24) => {
      const query = `category=${encodeURIComponent(category)}&limit=${limit}`;
      const data = await api.get(`/api/news?${query}`);
      return answerAs<{ articles?: NewsArticle[] | null } | undefined>(data, isNewsAnswer)?.articles ?? [];
    },
  };
}

export interface NewsFeedState {
  articles: NewsArticle[];
  loading: boolean;
  error: string | null;
  load(category: string, limit: number): void;
  dispose(): void;
}

export function createNewsFeed(news: NewsApi): PageStore<NewsFeedState> {
  let latest = 0;
  return createPageStore<NewsFeedState>((update) => ({
    articles: [],
    loading: true,
    error: null,
    load: (category, limit) => {
      const request = ++latest;
      update({ loading: true, error: null });
      news.list(category, limit).then(
        (articles) => {
          if (request === latest) update({ articles, loading: false });
        },
        (error: unknown) => {
          if (request === latest) update({ error: messageOf(error, "Unable to load news."), loading: false });
        },
      );
    },
    dispose: () => {
      latest += 1;
    },
  }));
}
