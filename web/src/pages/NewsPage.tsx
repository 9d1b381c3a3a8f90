import { useState } from "preact/hooks";
import { useServices } from "../app/services";
import { ArticleGrid, ArticleModal } from "../news/ArticleViews";
import { NEWS_CATEGORIES, type NewsArticle } from "../news/news-types";
import { useNewsFeed } from "../news/use-news-feed";

export function NewsPage(props: { title: string; intro: string; initialCategory?: string }) {
  const { tracker } = useServices();
  const [category, setCategory] = useState(props.initialCategory ?? "ALL");
  const [opened, setOpened] = useState<NewsArticle | null>(null);
  const feed = useNewsFeed(category, 24);
  const open = (article: NewsArticle) => {
    tracker.track(article.category === "PATCH_NOTES" ? "PATCH_NOTES_OPENED" : "NEWS_OPENED", {
      contentId: String(article.id),
    });
    setOpened(article);
  };
  return (
    <div class="news-page" data-category={category}>
      <p class="eyebrow">Veldrin journal</p>
      <h1 class="page-title">{props.title}</h1>
      <p class="page-intro">{props.intro}</p>
      <div class="news-chips" role="group" aria-label="Categories">
        {NEWS_CATEGORIES.map(({ value, label }) => (
          <button
            key={value}
            type="button"
            class={value === category ? "chip chip-selected" : "chip"}
            aria-pressed={value === category}
            onClick={() => setCategory(value)}
          >
            {label}
          </button>
        ))}
      </div>
      <ArticleGrid {...feed} onOpen={open} />
      <ArticleModal article={opened} onClose={() => setOpened(null)} />
    </div>
  );
}
