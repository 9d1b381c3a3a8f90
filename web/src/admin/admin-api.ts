// The administration calls of the web API, each signed with the caller's access token.
import { answerAs, isId, isNumber, isText, listOf, record, type Check } from "../api/answer-shape";
import { bearer, type WebApiClient } from "../api/web-api-client";
import type {
  AdminContent,
  AdminDashboard,
  ContentKind,
  EntryId,
  GameReleaseForm,
  LauncherReleaseForm,
  NewsForm,
} from "./admin-types";

export interface AdminApi {
  // The five statistics at once; one failure fails the whole.
  dashboard(token: string): Promise<AdminDashboard>;
  content(token: string): Promise<AdminContent>;
  createNews(token: string, form: NewsForm): Promise<void>;
  createGameRelease(token: string, form: GameReleaseForm): Promise<void>;
  createLauncherRelease(token: string, form: LauncherReleaseForm): Promise<void>;
  setPublished(token: string, kind: ContentKind, id: EntryId, publish: boolean): Promise<void>;
}

const numbers = (...names: string[]) => record(Object.fromEntries(names.map((name) => [name, isNumber])));
const isShare = record({ version: isText, percentage: isNumber });
const STAT_SHAPES: Record<string, Check> = {
  overview: record({
    ...Object.fromEntries(
      [
        "online",
        "peakToday",
        "inGame",
        "inLauncher",
        "downloading",
        "away",
        "totalAccounts",
        "newUsersToday",
        "downloadsToday",
      ].map((name) => [name, isNumber]),
    ),
    apiHealth: isText,
  }),
  users: numbers("dau", "wau", "mau", "registrationsToday", "registrationsWeek", "registrationsMonth"),
  downloads: numbers("started", "completed", "failed", "successRate"),
  errors: listOf(record({ error_code: isText, total: isNumber })),
  versions: record({ launcherVersions: listOf(isShare), gameVersions: listOf(isShare) }),
};
const isRelease = record({ id: isId, version: isText, download_url: isText, status: isText });
const isContent = record({
  news: listOf(record({ id: isId, title: isText, slug: isText, category: isText, status: isText })),
  gameReleases: listOf(isRelease),
  launcherReleases: listOf(isRelease),
});

export function createAdminApi(api: WebApiClient): AdminApi {
  const stat = async <T>(token: string, name: string) =>
    answerAs<T>(await api.get(`/api/admin/stats/${name}`, { headers: bearer(token) }), STAT_SHAPES[name]!);
  const send = async (token: string, path: string, body: unknown) => {
    await api.post(path, body, bearer(token));
  };
  return {
    dashboard: async (token) => {
      const [overview, users, downloads, errors, versions] = await Promise.all([
        stat<AdminDashboard["overview"]>(token, "overview"),
        stat<AdminDashboard["users"]>(token, "users"),
        stat<AdminDashboard["downloads"]>(token, "downloads"),
        stat<AdminDashboard["errors"]>(token, "errors"),
        stat<AdminDashboard["versions"]>(token, "versions"),
      ]);
      return { overview, users, downloads, errors, versions };
    },
    content: async (token) =>
      answerAs<AdminContent>(await api.get("/api/admin/content", { headers: bearer(token) }), isContent),
    createNews: (token, form) => send(token, "/api/admin/content/news", form),
    createGameRelease: (token, form) => send(token, "/api/admin/content/game-releases", form),
    createLauncherRelease: (token, form) => send(token, "/api/admin/content/launcher-releases", form),
    setPublished: (token, kind, id, publish) =>
      send(
        token,
        `/api/admin/content/${kind}/${encodeURIComponent(String(id))}/${publish ? "publish" : "unpublish"}`,
        {},
      ),
  };
}
