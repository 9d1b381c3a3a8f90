// What administrators publish: news articles, game releases and launcher releases, each a
// draft or published. Published articles are what GET /api/news lists (state.news), and the
// game release published last is what GET /api/game/version answers (state.game).
import { HttpError, isNonBlankText } from "./http.mjs";

export const CONTENT_MESSAGES = {
  titleRequired: "A title is required.",
  titleTooLong: "The title must be at most 180 characters.",
  slugInvalid: "The slug must be lower-case letters and digits, in groups joined by single hyphens.",
  categoryInvalid: "The category must be PATCH_NOTES, NEWS, MAINTENANCE or EVENTS.",
  shortDescriptionRequired: "A short description is required.",
  shortDescriptionTooLong: "The short description must be at most 500 characters.",
  contentRequired: "The article text is required.",
  contentTooLong: "The article text must be at most 50,000 characters.",
  imageUrlInvalid: "The image address must be empty or an absolute http or https address.",
  flagInvalid: "Each yes-or-no setting must be true or false.",
  slugTaken: "An article with this slug already exists.",
  versionInvalid: "The version must be a version number such as 0.4.0.",
  downloadUrlInvalid: "The download address must be an https:// address.",
  archiveSizeInvalid: "The archive size must be a whole number of bytes above 0.",
  sha256Invalid: "The SHA-256 digest must be 64 hexadecimal digits.",
  executableInvalid: "The executable must be a relative path inside the archive, such as Veldrin.exe.",
  gameVersionTaken: "A game release with this version already exists.",
  channelInvalid: "The channel must be stable or beta.",
  architectureInvalid: "The architecture must be x86_64, i686 or aarch64.",
  installerUrlInvalid: "The installer address must be an https:// address.",
  signatureRequired: "The updater signature (.sig file content) is required.",
  releaseNotesInvalid: "The release notes must be text.",
  launcherVersionTaken: "A launcher release for this version, channel and architecture already exists.",
  newsMissing: "No news article has this id.",
  gameMissing: "No game release has this id.",
  launcherMissing: "No launcher release has this id.",
};

const PUBLISHED = "PUBLISHED";
const DRAFT = "DRAFT";
const CATEGORIES = ["PATCH_NOTES", "NEWS", "MAINTENANCE", "EVENTS"];
const CHANNELS = ["stable", "beta"];
const ARCHITECTURES = ["x86_64", "i686", "aarch64"];
const SLUG = /^[a-z0-9]+(-[a-z0-9]+)*$/;
const VERSION = /^\d+\.\d+\.\d+(-[0-9A-Za-z.-]+)?$/;
const SHA256 = /^[0-9a-fA-F]{64}$/;

const slugOf = (title) => title.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "");

// The public article of GET /api/news, shaped like the seeded ones.
const publicArticle = (entry) => ({
  id: entry.id,
  category: entry.category,
  title: entry.title,
  shortDescription: entry.short_description,
  content: entry.content,
  imageUrl: entry.image_url,
  featured: entry.featured,
  publishedAt: entry.published_at,
});

// The release description of GET /api/game/version.
const releaseOf = (entry) => ({
  version: entry.version,
  downloadUrl: entry.download_url,
  size: entry.archive_size,
  sha256: entry.sha256,
  executable: entry.executable_path,
});

/** The seeded articles and the release published at start, as published entries. */
export function seedContent(news, game, now) {
  const at = new Date(now).toISOString();
  return {
    news: news.map((article) => ({
      id: article.id,
      title: article.title,
      slug: slugOf(article.title),
      category: article.category,
      short_description: article.shortDescription,
      content: article.content,
      image_url: article.imageUrl,
      featured: article.featured,
      status: PUBLISHED,
      created_at: article.publishedAt,
      published_at: article.publishedAt,
    })),
    gameReleases: game
      ? [
          {
            id: 1,
            version: game.version,
            download_url: game.downloadUrl,
            archive_size: game.size,
            sha256: game.sha256,
            executable_path: game.executable,
            status: PUBLISHED,
            created_at: at,
            published_at: at,
          },
        ]
      : [],
    launcherReleases: [],
  };
}

function isHttpUrl(value, protocols) {
  if (typeof value !== "string") return false;
  try {
    const url = new URL(value);
    return protocols.includes(url.protocol) && url.hostname !== "";
  } catch {
    return false;
  }
}

// Not absolute, no drive letter, and no empty, "." or ".." step out of the archive.
function isSafeRelativePath(value) {
  if (typeof value !== "string" || value === "" || value.includes("\0")) return false;
  if (/^[\\/]/.test(value) || /^[A-Za-z]:/.test(value)) return false;
  return value.split(/[\\/]/).every((part) => part !== "" && part !== "." && part !== "..");
}

const isFlag = (value) => typeof value === "boolean";
const textUpTo = (value, max) => isNonBlankText(value) && value.length <= max;

// Each check in the order of the form's keys; the first that fails is the answer.
function firstProblem(checks) {
  const failed = checks.find(([passes]) => !passes);
  if (failed) throw new HttpError(400, failed[1]);
}

function checkNews(body) {
  const { title, slug, category, shortDescription, content, imageUrl, featured, publish } = body;
  firstProblem([
    [isNonBlankText(title), CONTENT_MESSAGES.titleRequired],
    [textUpTo(title, 180), CONTENT_MESSAGES.titleTooLong],
    [typeof slug === "string" && SLUG.test(slug), CONTENT_MESSAGES.slugInvalid],
    [CATEGORIES.includes(category), CONTENT_MESSAGES.categoryInvalid],
    [isNonBlankText(shortDescription), CONTENT_MESSAGES.shortDescriptionRequired],
    [textUpTo(shortDescription, 500), CONTENT_MESSAGES.shortDescriptionTooLong],
    [isNonBlankText(content), CONTENT_MESSAGES.contentRequired],
    [textUpTo(content, 50_000), CONTENT_MESSAGES.contentTooLong],
    [imageUrl === "" || isHttpUrl(imageUrl, ["http:", "https:"]), CONTENT_MESSAGES.imageUrlInvalid],
    [isFlag(featured) && isFlag(publish), CONTENT_MESSAGES.flagInvalid],
  ]);
}

function checkGameRelease(body) {
  const { version, downloadUrl, archiveSize, sha256, executablePath, publish } = body;
  firstProblem([
    [typeof version === "string" && VERSION.test(version), CONTENT_MESSAGES.versionInvalid],
    [isHttpUrl(downloadUrl, ["https:"]), CONTENT_MESSAGES.downloadUrlInvalid],
    [Number.isSafeInteger(archiveSize) && archiveSize > 0, CONTENT_MESSAGES.archiveSizeInvalid],
    [typeof sha256 === "string" && SHA256.test(sha256), CONTENT_MESSAGES.sha256Invalid],
    [isSafeRelativePath(executablePath), CONTENT_MESSAGES.executableInvalid],
    [isFlag(publish), CONTENT_MESSAGES.flagInvalid],
  ]);
}

function checkLauncherRelease(body) {
  const { version, channel, architecture, downloadUrl, signature, releaseNotes, publish } = body;
  firstProblem([
    [typeof version === "string" && VERSION.test(version), CONTENT_MESSAGES.versionInvalid],
    [CHANNELS.includes(channel), CONTENT_MESSAGES.channelInvalid],
    [ARCHITECTURES.includes(architecture), CONTENT_MESSAGES.architectureInvalid],
    [isHttpUrl(downloadUrl, ["https:"]), CONTENT_MESSAGES.installerUrlInvalid],
    [isNonBlankText(signature), CONTENT_MESSAGES.signatureRequired],
    [typeof releaseNotes === "string", CONTENT_MESSAGES.releaseNotesInvalid],
    [isFlag(publish), CONTENT_MESSAGES.flagInvalid],
  ]);
}

const nextId = (entries) => entries.reduce((highest, entry) => Math.max(highest, Number(entry.id) || 0), 0) + 1;

// The three kinds as the publish paths name them, each with its list, its checks, how a body
// becomes an entry, and what publishing it changes for players.
const KINDS = {
  news: {
    list: "news",
    missing: CONTENT_MESSAGES.newsMissing,
    check: checkNews,
    taken: (entries, body) => (entries.some((entry) => entry.slug === body.slug) ? CONTENT_MESSAGES.slugTaken : null),
    entry: (body) => ({
      title: body.title,
      slug: body.slug,
      category: body.category,
      short_description: body.shortDescription,
      content: body.content,
      image_url: body.imageUrl,
      featured: body.featured,
    }),
    published(state, entry) {
      state.news = [...state.news.filter((article) => article.id !== entry.id), publicArticle(entry)];
    },
    unpublished(state, entry) {
      state.news = state.news.filter((article) => article.id !== entry.id);
    },
  },
  game: {
    list: "gameReleases",
    missing: CONTENT_MESSAGES.gameMissing,
    check: checkGameRelease,
    taken: (entries, body) =>
      entries.some((entry) => entry.version === body.version) ? CONTENT_MESSAGES.gameVersionTaken : null,
    entry: (body) => ({
      version: body.version,
      download_url: body.downloadUrl,
      archive_size: body.archiveSize,
      sha256: body.sha256,
      executable_path: body.executablePath,
    }),
    published(state, entry) {
      state.game = releaseOf(entry);
    },
    // Players are offered the release published before it, or none.
    unpublished(state, entry) {
      if (state.game?.version !== entry.version) return;
      const previous = state.adminContent.gameReleases
        .filter((other) => other.status === PUBLISHED)
        .sort((a, b) => b.published_at.localeCompare(a.published_at))[0];
      state.game = previous ? releaseOf(previous) : null;
    },
  },
  launcher: {
    list: "launcherReleases",
    missing: CONTENT_MESSAGES.launcherMissing,
    check: checkLauncherRelease,
    taken: (entries, body) =>
      entries.some(
        (entry) =>
          entry.version === body.version && entry.channel === body.channel && entry.architecture === body.architecture,
      )
        ? CONTENT_MESSAGES.launcherVersionTaken
        : null,
    entry: (body) => ({
      version: body.version,
      channel: body.channel,
      architecture: body.architecture,
      download_url: body.downloadUrl,
      signature: body.signature,
      release_notes: body.releaseNotes,
    }),
    published() {},
    unpublished() {},
  },
};

export const isContentKind = (kind) => Object.hasOwn(KINDS, kind);

function setStatus(state, kind, entry, publish) {
  const rules = KINDS[kind];
  if (publish) {
    entry.status = PUBLISHED;
    entry.published_at = new Date(state.now()).toISOString();
    rules.published(state, entry);
  } else {
    entry.status = DRAFT;
    rules.unpublished(state, entry);
  }
}

/** Checks the body (400), refuses a duplicate (409), stores it as a draft or published. */
export function createEntry(state, kind, body) {
  const rules = KINDS[kind];
  rules.check(body);
  const entries = state.adminContent[rules.list];
  const taken = rules.taken(entries, body);
  if (taken) throw new HttpError(409, taken);
  const entry = {
    id: nextId(entries),
    ...rules.entry(body),
    status: DRAFT,
    created_at: new Date(state.now()).toISOString(),
    published_at: null,
  };
  entries.unshift(entry);
  if (body.publish) setStatus(state, kind, entry, true);
  return entry;
}

/** Publishes or moves back to draft the entry of that kind and id (404 when there is none). */
export function changeStatus(state, kind, id, publish) {
  const rules = KINDS[kind];
  const entry = state.adminContent[rules.list].find((candidate) => String(candidate.id) === id);
  if (!entry) throw new HttpError(404, rules.missing);
  setStatus(state, kind, entry, publish);
  return entry;
}
