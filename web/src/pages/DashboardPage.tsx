import { Play } from "lucide-preact";
import { useServices } from "../app/services";
import { ArticleGrid, HeroPlaceholder, Picture } from "../news/ArticleViews";
import { categoryLabel, heroAndRest } from "../news/news-types";
import { useNewsFeed } from "../news/use-news-feed";

export function DashboardPage() {
  const { navigation } = useServices();
  const feed = useNewsFeed("ALL", 4);
  const { hero, rest } = heroAndRest(feed.articles);
  return (
    <div class="dashboard">
      <div class="dashboard-header">
        <div>
          <p class="eyebrow">Welcome back</p>
          <h1 class="page-title">Your next journey starts here.</h1>
        </div>
        <span class="live-badge">LIVE CONTENT</span>
      </div>
      {hero !== null ? (
        <section class="hero">
          <Picture imageUrl={hero.imageUrl} class="hero-picture" />
          <div class="hero-content">
            <span class="hero-chip">{categoryLabel(hero.category)}</span>
            <h2 class="hero-title">{hero.title}</h2>
            <p class="hero-teaser">{hero.shortDescription}</p>
            <button type="button" class="hero-play" onClick={() => navigation.getState().setPage("game")}>
              <Play size={16} aria-hidden="true" />
              Play now
            </button>
          </div>
        </section>
      ) : (
        <HeroPlaceholder loading={feed.loading} error={feed.error} retry={feed.retry} />
      )}
      <div class="section-header">
        <div>
          <p class="eyebrow">From the studio</p>
          <h2 class="section-title">Latest updates</h2>
        </div>
        <button type="button" class="action-secondary" onClick={() => navigation.getState().setPage("news")}>
          View all
        </button>
      </div>
      <ArticleGrid articles={rest} loading={feed.loading} error={feed.error} retry={feed.retry} compact />
    </div>
  );
}
