// How the administration views write their figures and which status change an entry offers.
import type { AdminContent, ContentKind, NewsEntry, ReleaseEntry } from "./admin-types";

const US_DIGITS = new Intl.NumberFormat("en-US");

// 12345 → "12,345".
export const grouped = (value: number): string => US_DIGITS.format(value);

// A bar is as wide as its number in percent, held to 0 to 100; a non-number draws no bar.
export function barWidth(percent: number): string {
  const held = Number.isFinite(percent) ? Math.min(100, Math.max(0, percent)) : 0;
  return `${held}%`;
}

export const PUBLISHED = "PUBLISHED";

// Any status but "PUBLISHED" counts as a draft.
export function statusAction(status: string): { label: string; publish: boolean } {
  return status === PUBLISHED ? { label: "Move to draft", publish: false } : { label: "Publish now", publish: true };
}

export function entriesOf(content: AdminContent | null, kind: ContentKind): ReadonlyArray<NewsEntry | ReleaseEntry> {
  if (content === null) return [];
  if (kind === "news") return content.news ?? [];
  return (kind === "game" ? content.gameReleases : content.launcherReleases) ?? [];
}

// The two lines of an entry's box: title, then category and slug (news); version, then the
// download address (releases).
export function entryLines(kind: ContentKind, entry: NewsEntry | ReleaseEntry): { title: string; detail: string } {
  if (kind === "news") {
    const article = entry as NewsEntry;
    return { title: article.title, detail: `${article.category} · ${article.slug}` };
  }
  const release = entry as ReleaseEntry;
  return { title: release.version, detail: release.download_url };
}
