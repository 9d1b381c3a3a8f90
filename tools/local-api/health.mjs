// The reachability check the page runs first at start-up.
export const healthRoutes = [
  { method: "GET", path: "/api/health", handler: () => ({ data: { status: "ok" } }) },
];
