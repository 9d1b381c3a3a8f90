// The web API's news list, checked for its shape where it enters the page.
import { answerAs, listOf, orAbsent, record } from "../api/answer-shape";
import type { WebApiClient } from "../api/web-api-client";
import { isArticle, type NewsArticle } from "./news-types";

export interface NewsApi {
  list(category?: string, limit?: number): Promise<NewsArticle[]>;
}

// No answer (204) or no list at all means no news; a list must hold articles.
const isNewsAnswer = orAbsent(record({ articles: orAbsent(listOf(isArticle)) }));

export function createNewsApi(api: WebApiClient): NewsApi {
  return {
    list: async (category = "ALL", limit = 24) => {
      const query = `category=${encodeURIComponent(category)}&limit=${limit}`;
      const data = await api.get(`/api/news?${query}`);
      return answerAs(data, isNewsAnswer)?.articles ?? [];
    },
  };
}
