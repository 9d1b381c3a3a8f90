// A local stand-in for the game's web API, for the page's tests and the demo run.
// Not part of the launcher: it is never shipped or started by the product.
import { createServer } from "node:http";
import { readFileSync, realpathSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { HttpError, MESSAGES, bodyObject, failure, readBody, success, tryParseJson } from "./http.mjs";
import { createRouter } from "./router.mjs";
import { createState } from "./state.mjs";
import { authenticate, authRoutes } from "./auth.mjs";
import { userRoutes } from "./user.mjs";
import { newsRoutes } from "./news.mjs";
import { healthRoutes } from "./health.mjs";
import { gameRoutes } from "./game.mjs";
import { analyticsRoutes } from "./analytics.mjs";
import { privacyRoutes } from "./privacy.mjs";
import { adminRoutes } from "./admin.mjs";
import { friendsRoutes } from "./friends.mjs";
import { startFileServer } from "./files.mjs";
import { startPageServer } from "./page.mjs";
import { CONTROL_PREFIX, controlRoutes, scenarioAnswers, takeScenario } from "./control.mjs";
import { DEMO_ACCOUNTS } from "./seed.mjs";
import { loadState, saveState } from "./persistence.mjs";
import { HOST, closeNow, listenOnLoopback } from "./loopback.mjs";

export { DEMO_ACCOUNTS, SEED_NEWS } from "./seed.mjs";

export const PAGE_ORIGIN = "veldrin://localhost";

const apiRoutes = [
  ...healthRoutes,
  ...authRoutes,
  ...userRoutes,
  ...newsRoutes,
  ...gameRoutes,
  ...analyticsRoutes,
  ...privacyRoutes,
  ...adminRoutes,
  ...friendsRoutes,
];

const PREFLIGHT_HEADERS = {
  "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE",
  "Access-Control-Allow-Headers": "Authorization, Content-Type, Accept",
  "Access-Control-Max-Age": "600",
};

/**
 * Starts the local web API on 127.0.0.1.
 * With a stateFile, accounts and sessions are read from it at start and written after every
 * request that may change them. `game` is the published release description (none by default).
 * @param {{ port?: number, allowedOrigins?: string[], accessTokenTtlMs?: number, now?: () => number, stateFile?: string, game?: object | null }} [options]
 * @returns {Promise<{ port: number, origin: string, close: () => Promise<void> }>}
 */
export async function startLocalApi({ port = 0, allowedOrigins = [], accessTokenTtlMs, now, stateFile, game = null } = {}) {
  const state = createState({ now, accessTokenTtlMs, game });
  await state.reset();
  if (stateFile) loadState(state, stateFile);
  const origins = new Set([PAGE_ORIGIN, ...allowedOrigins]);
  const apiRouter = createRouter(apiRoutes);
  const controlRouter = createRouter(controlRoutes);

  // Delayed answers are cancelled on close, so a test run never waits for them.
  const timers = new Set();
  let closed = false;
  const wait = (ms) =>
    new Promise((resolve) => {
      const timer = setTimeout(() => {
        timers.delete(timer);
        resolve();
      }, ms);
      timers.add(timer);
    });

  // Vary on every API answer: whether CORS headers are present depends on Origin.
  function corsHeaders(origin) {
    return origin !== undefined && origins.has(origin)
      ? { "Access-Control-Allow-Origin": origin, Vary: "Origin" }
      : { Vary: "Origin" };
  }

  async function dispatch(router, request, res, headers) {
    try {
      const route = router.match(request.method, request.pathname);
      const session = route.signed ? authenticate(state, request.headers) : null;
      if (request.tooLarge) throw new HttpError(413, MESSAGES.tooLarge);
      const body = route.body ? bodyObject(request.text) : undefined;
      const { params } = route;
      const answer = await route.handler({ state, body, session, params, query: request.query, headers: request.headers });
      success(res, answer.status ?? 200, answer.data ?? null, headers);
    } catch (error) {
      if (!(error instanceof HttpError)) throw error;
      failure(res, error.status, error.message, error.allow ? { ...headers, Allow: error.allow } : headers);
    }
  }

  function answerScenario(scenario, res, headers) {
    if (res.headersSent || res.destroyed) return;
    const body = scenario.body ?? "";
    res.writeHead(scenario.status ?? 200, {
      ...headers,
      "Content-Type": scenario.contentType,
      "Content-Length": Buffer.byteLength(body),
    });
    res.end(body);
  }

  async function handle(req, res) {
    const queryStart = req.url.indexOf("?");
    const pathname = queryStart < 0 ? req.url : req.url.slice(0, queryStart);
    const { text, tooLarge } = await readBody(req);
    const request = {
      method: req.method,
      pathname,
      query: new URLSearchParams(queryStart < 0 ? "" : req.url.slice(queryStart + 1)),
      headers: req.headers,
      text,
      tooLarge,
    };

    if (pathname.startsWith(CONTROL_PREFIX)) {
      await dispatch(controlRouter, request, res, {});
      return;
    }

    const parsed = tryParseJson(text);
    state.requests.push({
      method: req.method,
      path: req.url,
      headers: { ...req.headers },
      body: text === "" ? null : parsed === undefined ? text : parsed,
    });
    const headers = corsHeaders(req.headers.origin);

    const scenario = takeScenario(state, req.method, pathname, req.url);
    if (scenario) {
      if (scenario.delayMs > 0) await wait(scenario.delayMs);
      if (closed) return;
      if (scenario.drop) {
        req.socket.destroy();
        return;
      }
      if (scenario.hang) return;
      if (scenarioAnswers(scenario)) {
        answerScenario(scenario, res, headers);
        return;
      }
    }

    if (req.method === "OPTIONS") {
      res.writeHead(204, headers["Access-Control-Allow-Origin"] ? { ...headers, ...PREFLIGHT_HEADERS } : headers);
      res.end();
      return;
    }
    await dispatch(apiRouter, request, res, headers);
    if (stateFile && req.method !== "GET") saveState(state, stateFile);
  }

  const server = createServer((req, res) => {
    handle(req, res).catch((error) => {
      console.error(`Local web API: ${req.method} request failed: ${error?.stack ?? error}`);
      if (res.headersSent) res.destroy();
      else failure(res, 500, MESSAGES.internal, { Vary: "Origin" });
    });
  });

  const actualPort = await listenOnLoopback(server, port);
  return {
    port: actualPort,
    origin: `http://${HOST}:${actualPort}`,
    close() {
      closed = true;
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
      return closeNow(server);
    },
  };
}

const USAGE =
  "Usage: node tools/local-api/server.mjs [--port <0-65535>] [--allow-origin <origin>]... [--state-file <path>] [--demo-release <demo-release.json>]";

function parseArguments(args) {
  const options = { port: 0, allowedOrigins: [] };
  for (let i = 0; i < args.length; i += 2) {
    const [flag, value] = [args[i], args[i + 1]];
    if (flag === "--port" && value !== undefined && /^\d{1,5}$/.test(value) && Number(value) <= 65535) {
      options.port = Number(value);
    } else if (flag === "--allow-origin" && value !== undefined && value !== "") {
      options.allowedOrigins.push(value);
    } else if (flag === "--state-file" && value !== undefined && value !== "") {
      options.stateFile = value;
    } else if (flag === "--demo-release" && value !== undefined && value !== "") {
      options.demoRelease = value;
    } else {
      return null;
    }
  }
  return options;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (!options) {
    console.error(USAGE);
    process.exit(2);
  }
  // The build's demo release (tools/demo-release): the game it publishes and its file server.
  let demo = null;
  if (options.demoRelease) {
    try {
      demo = JSON.parse(readFileSync(options.demoRelease, "utf8"));
    } catch (error) {
      console.error(`Local web API could not read the demo release ${options.demoRelease} (${error.code ?? error.message}).`);
      process.exit(1);
    }
  }
  // The page for a browser comes first: the API allows its origin.
  let page = null;
  if (demo?.page) {
    try {
      page = await startPageServer(demo.page);
    } catch (error) {
      console.error(`The demo page server could not listen on ${HOST}:${demo.page.port} (${error.code ?? error.message}).`);
      process.exit(1);
    }
  }
  let api;
  try {
    const allowedOrigins = page ? [...options.allowedOrigins, page.origin] : options.allowedOrigins;
    api = await startLocalApi({ ...options, allowedOrigins, game: demo?.game ?? null });
  } catch (error) {
    console.error(`Local web API could not listen on ${HOST}:${options.port} (${error.code ?? error.message}).`);
    await page?.close();
    process.exit(1);
  }
  let files = null;
  if (demo) {
    try {
      files = await startFileServer(demo.files);
    } catch (error) {
      console.error(`The demo file server could not listen on ${HOST}:${demo.files.port} (${error.code ?? error.message}).`);
      await Promise.all([api.close(), page?.close()]);
      process.exit(1);
    }
  }
  console.log(`Local web API on ${api.origin}`);
  if (files) {
    console.log(`Demo files on ${files.origin}: game ${demo.game.version}, launcher update ${demo.update.version}`);
  }
  if (page) {
    console.log(`Demo page for a browser on ${page.origin} (administration: ${page.origin}/admin)`);
  }
  console.log("Demo accounts (user name / password):");
  for (const account of DEMO_ACCOUNTS) {
    console.log(`  ${account.username} / ${account.password}  (${account.role}, ${account.email})`);
  }
  const stop = async () => {
    await Promise.all([api.close(), files?.close(), page?.close()]);
    process.exit(0);
  };
  process.once("SIGTERM", stop);
  process.once("SIGINT", stop);
}

const runDirectly = (() => {
  try {
    return process.argv[1] !== undefined && realpathSync(process.argv[1]) === fileURLToPath(import.meta.url);
  } catch {
    return false;
  }
})();
if (runDirectly) await main();
