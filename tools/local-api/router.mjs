// Exact-path routing: a known path with another method is a 405, not a 404.
import { HttpError, MESSAGES } from "./http.mjs";

export function createRouter(routes) {
  const byPath = new Map();
  for (const route of routes) {
    if (!byPath.has(route.path)) byPath.set(route.path, new Map());
    byPath.get(route.path).set(route.method, route);
  }
  return {
    match(method, pathname) {
      const methods = byPath.get(pathname);
      if (!methods) throw new HttpError(404, MESSAGES.notFound);
      const route = methods.get(method);
      if (!route) {
        const error = new HttpError(405, MESSAGES.methodNotAllowed);
        error.allow = [...methods.keys()].join(", ");
        throw error;
      }
      return route;
    },
  };
}
