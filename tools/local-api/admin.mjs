// Administration endpoints: statistics, the content lists, and creating, publishing and
// unpublishing news, game releases and launcher releases. Every route needs a token (401)
// of an account whose role is ADMIN (403).
import { HttpError, MESSAGES } from "./http.mjs";
import { changeStatus, createEntry, isContentKind } from "./admin-content.mjs";
import { downloadStats, errorStats, overviewStats, userStats, versionStats } from "./admin-stats.mjs";

export const ADMIN_MESSAGES = {
  forbidden: "Administrator access is required for this request.",
};

const adminOnly = (handler) => (context) => {
  if (context.session.account.user.role !== "ADMIN") throw new HttpError(403, ADMIN_MESSAGES.forbidden);
  return handler(context);
};

const stats = (compute) => ({ state }) => ({ data: compute(state) });

function listContent({ state }) {
  const { news, gameReleases, launcherReleases } = state.adminContent;
  return { data: { news, gameReleases, launcherReleases } };
}

const create = (kind) => ({ state, body }) => ({ status: 201, data: createEntry(state, kind, body) });

const setPublished = (publish) => ({ state, params }) => {
  if (!isContentKind(params.kind)) throw new HttpError(404, MESSAGES.notFound);
  return { data: changeStatus(state, params.kind, params.id, publish) };
};

const routes = [
  ["GET", "/api/admin/stats/overview", stats(overviewStats)],
  ["GET", "/api/admin/stats/users", stats(userStats)],
  ["GET", "/api/admin/stats/downloads", stats(downloadStats)],
  ["GET", "/api/admin/stats/errors", stats(errorStats)],
  ["GET", "/api/admin/stats/versions", stats(versionStats)],
  ["GET", "/api/admin/content", listContent],
  ["POST", "/api/admin/content/news", create("news")],
  ["POST", "/api/admin/content/game-releases", create("game")],
  ["POST", "/api/admin/content/launcher-releases", create("launcher")],
  ["POST", "/api/admin/content/:kind/:id/publish", setPublished(true)],
  ["POST", "/api/admin/content/:kind/:id/unpublish", setPublished(false)],
];

export const adminRoutes = routes.map(([method, path, handler]) => ({
  method,
  path,
  body: method === "POST",
  signed: true,
  handler: adminOnly(handler),
}));
