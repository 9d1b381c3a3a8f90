// The news loader of the dashboard and the news pages. Only the answer to the latest request
// counts: one that arrives after the inputs changed again, or after the view is gone, is
// ignored.
import { messageOf } from "../api/api-error";
import { createPageStore, type PageStore } from "../stores/page-store";
import type { NewsApi } from "./news-api";
import type { NewsArticle } from "./news-types";

export interface NewsFeedState {
  articles: NewsArticle[];
  loading: boolean;
  error: string | null;
  load(category: string, limit: number): void;
  dispose(): void;
}

export function createNewsFeedStore(news: NewsApi): PageStore<NewsFeedState> {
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
