// The published game build that the page installs: a release description, or null when
// none is published.
export const gameRoutes = [
  { method: "GET", path: "/api/game/version", handler: ({ state }) => ({ data: { game: state.game } }) },
];
