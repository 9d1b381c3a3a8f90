// The administration calls of the web API, each signed with the caller's access token.
import { answerAs } from "../api/answer-shape";
import { bearer, type WebApiClient } from "../api/web-api-client";
import {
  isContent,
  STAT_SHAPES,
  type AdminContent,
  type AdminDashboard,
  type ContentKind,
  type EntryId,
  type GameReleaseForm,
  type LauncherReleaseForm,
  type NewsForm,
  type StatName,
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

export function createAdminApi(api: WebApiClient): AdminApi {
  const stat = async <Name extends StatName>(token: string, name: Name): Promise<AdminDashboard[Name]> =>
    answerAs(await api.get(`/api/admin/stats/${name}`, { headers: bearer(token) }), STAT_SHAPES[name]);
  const send = async (token: string, path: string, body: unknown) => {
    await api.post(path, body, bearer(token));
  };
  return {
    dashboard: async (token) => {
      const [overview, users, downloads, errors, versions] = await Promise.all([
        stat(token, "overview"),
        stat(token, "users"),
        stat(token, "downloads"),
        stat(token, "errors"),
        stat(token, "versions"),
      ]);
      return { overview, users, downloads, errors, versions };
    },
    content: async (token) => answerAs(await api.get("/api/admin/content", { headers: bearer(token) }), isContent),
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
