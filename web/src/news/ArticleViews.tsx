import "./news.css";
import { X } from "lucide-preact";
import { useRef } from "preact/hooks";
import { API_BASE } from "../build-constants";
import { CssTransition } from "../theme/CssTransition";
import { useEscapeClose } from "../theme/use-escape-close";
import { categoryLabel, pictureAddress, publishedDate, type NewsArticle } from "./news-types";

export function Picture({ imageUrl, class: className }: { imageUrl?: string | null; class: string }) {
  const src = pictureAddress(imageUrl, API_BASE);
  if (src === null) return null;
  return <img class={className} src={src} alt="" referrerpolicy="no-referrer" loading="lazy" />;
}

function CategoryLine({ article }: { article: NewsArticle }) {
  return (
    <div class="article-meta">
      <span>{categoryLabel(article.category)}</span>
      <span>{publishedDate(article.publishedAt)}</span>
    </div>
  );
}

export function ArticleCard(props: {
  article: NewsArticle;
  compact: boolean;
  onOpen?: (article: NewsArticle) => void;
}) {
  const { article, compact } = props;
  if (compact) {
    return (
      <article class="glass article-card article-card-compact">
        <CategoryLine article={article} />
        <h3 class="article-title-compact">{article.title}</h3>
        <p class="article-teaser">{article.shortDescription}</p>
      </article>
    );
  }
  return (
    <article class="glass article-card article-card-full">
      <Picture imageUrl={article.imageUrl} class="article-picture" />
      <div class="article-body">
        <CategoryLine article={article} />
        <h3 class="article-title">{article.title}</h3>
        <p class="article-teaser">{article.shortDescription}</p>
        <button type="button" class="action-secondary article-read" onClick={() => props.onOpen?.(article)}>
          Read article
        </button>
      </div>
    </article>
  );
}

export interface GridProps {
  articles: NewsArticle[];
  loading: boolean;
  error: string | null;
  retry: () => void;
  compact?: boolean;
  onOpen?: (article: NewsArticle) => void;
}

export function ArticleGrid({ articles, loading, error, retry, compact = false, onOpen }: GridProps) {
  const grid = compact ? "article-grid article-grid-compact" : "article-grid article-grid-full";
  if (loading) {
    return (
      <div class={grid} aria-busy="true">
        {[0, 1, 2].map((index) => (
          <div key={index} class="glass article-card skeleton article-skeleton" />
        ))}
      </div>
    );
  }
  if (error !== null) {
    return (
      <div class="glass news-panel">
        <h3>Unable to load news</h3>
        <p>{error}</p>
        <button type="button" class="action-secondary" onClick={retry}>
          Try again
        </button>
      </div>
    );
  }
  if (articles.length === 0) {
    return (
      <div class="glass news-panel">
        <h3>Nothing published yet</h3>
        <p>New Veldrin updates will appear here when the studio publishes them.</p>
      </div>
    );
  }
  return (
    <div class={grid}>
      {articles.map((article) => (
        <ArticleCard key={article.id} article={article} compact={compact} onOpen={onOpen} />
      ))}
    </div>
  );
}

export function HeroPlaceholder({
  loading,
  error,
  retry,
}: {
  loading: boolean;
  error: string | null;
  retry: () => void;
}) {
  const title = loading
    ? "Loading the latest…"
    : error !== null
      ? "News is temporarily unavailable."
      : "The next story is coming soon.";
  return (
    <section class="glass hero-placeholder">
      <p class="eyebrow">Veldrin updates</p>
      <h2>{title}</h2>
      <p>{error ?? "Published news and patch notes will appear here."}</p>
      {error !== null && (
        <button type="button" class="action-secondary" onClick={retry}>
          Try again
        </button>
      )}
    </section>
  );
}

const MODAL_MS = 180;

export function ArticleModal({ article, onClose }: { article: NewsArticle | null; onClose: () => void }) {
  // The article that is leaving stays drawn until it is gone.
  const shown = useRef<NewsArticle | null>(null);
  if (article !== null) shown.current = article;
  const current = shown.current;
  useEscapeClose(article !== null, onClose);
  return (
    <>
      <CssTransition in={article !== null} duration={MODAL_MS} classNames="overlay-fade">
        <button type="button" class="article-backdrop" aria-label="Close article" onClick={onClose} />
      </CssTransition>
      <CssTransition in={article !== null} duration={MODAL_MS} classNames="modal-slide">
        <div class="article-modal" role="dialog" aria-modal="true" aria-label={current?.title}>
          {current !== null && (
            <>
              <button type="button" class="icon-button article-close" aria-label="Close article" onClick={onClose}>
                <X size={16} />
              </button>
              {/* The article scrolls inside the frame, so the close button stays in view. */}
              <div class="article-scroll">
                <div class="article-meta">
                  {categoryLabel(current.category)} · {publishedDate(current.publishedAt)}
                </div>
                <h2 class="article-modal-title">{current.title}</h2>
                <p class="article-lead">{current.shortDescription}</p>
                <div class="article-content">{current.content}</div>
              </div>
            </>
          )}
        </div>
      </CssTransition>
    </>
  );
}
