// Exact-path routing: a known path with another method is a 405, not a 404. A path segment
// written ":name" takes any one segment of the request path (for ids), decoded, as
// params.name; exact paths are tried first.
import { HttpError, MESSAGES } from "./http.mjs";

const isPattern = (path) => path.split("/").some((segment) => segment.startsWith(":"));

function decoded(segment) {
  try {
    return decodeURIComponent(segment);
  } catch {
    return null;
  }
}

// The params of a pattern for this path, or null when it does not fit.
function fit(pattern, segments) {
  if (pattern.length !== segments.length) return null;
  const params = {};
  for (let i = 0; i < pattern.length; i += 1) {
    if (pattern[i].startsWith(":")) {
      const value = segments[i] === "" ? null : decoded(segments[i]);
      if (value === null) return null;
      params[pattern[i].slice(1)] = value;
    } else if (pattern[i] !== segments[i]) {
      return null;
    }
  }
  return params;
}

export function createRouter(routes) {
  const byPath = new Map();
  for (const route of routes) {
    if (!byPath.has(route.path)) byPath.set(route.path, new Map());
    byPath.get(route.path).set(route.method, route);
  }
  const patterns = [...byPath.keys()].filter(isPattern).map((path) => ({ path, segments: path.split("/") }));

  function lookup(pathname) {
    const exact = byPath.get(pathname);
    if (exact && !isPattern(pathname)) return { methods: exact, params: {} };
    const segments = pathname.split("/");
    for (const pattern of patterns) {
      const params = fit(pattern.segments, segments);
      if (params) return { methods: byPath.get(pattern.path), params };
    }
    return null;
  }

  return {
    match(method, pathname) {
      const found = lookup(pathname);
      if (!found) throw new HttpError(404, MESSAGES.notFound);
      const route = found.methods.get(method);
      if (!route) {
        const error = new HttpError(405, MESSAGES.methodNotAllowed);
        error.allow = [...found.methods.keys()].join(", ");
        throw error;
      }
      return { ...route, params: found.params };
    },
  };
}
