// The peer row of bench/startup/run: Chromium's --app window (what an Electron-style launcher
// runs) on the page the launcher embeds (the build's web-dist), served over loopback HTTP as the
// page tests serve it, against the same local web API, with a fresh profile. A stand-in for the
// native side, loaded before the page's own script as the launcher's bridge is, answers what
// the launcher answers on a first start (no saved session, no installation), so the page runs
// the same start-up checks and draws the same sign-in form; once the page has loaded, the same
// sign-in marks script as the other sides' runs in it and posts its marks back.
//   node chromium_window.mjs <web-dist> <port> sign-in|idle [gpu|no-gpu]
//   gpu      (the default) Chromium as an app window runs it: its GPU process draws with the
//            machine's GL, Mesa's software GL where there is no GPU, as the launcher's engine
//            does
//   no-gpu   with --disable-gpu as the page tests run it: no GPU process and no GL at all
//   sign-in  prints "started <ns>" (just before Chromium is started), then "painted <ns>",
//            "checked <ns>" and "answered <ns>", and ends Chromium
//   idle     prints "pid <pid>" once the sign-in form is drawn and keeps Chromium open until
//            this script is ended
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { CHROMIUM, chromiumFlags } from "../../web/e2e/support/chromium-flags.mjs";

const [distArgument, portArgument, mode, drawing = "gpu"] = process.argv.slice(2);
if (!distArgument || !portArgument || !["sign-in", "idle"].includes(mode) || !["gpu", "no-gpu"].includes(drawing)) {
  console.error("usage: node chromium_window.mjs <web-dist> <port> sign-in|idle [gpu|no-gpu]");
  process.exit(2);
}
const dist = resolve(distArgument);
const here = dirname(fileURLToPath(import.meta.url));
const marksScript = readFileSync(join(here, "sign_in_marks.js"), "utf8");

// What the launcher answers each of the page's first-start calls with, as the bare window does.
const native = `(() => {
  const answers = {
    launcher_health: { native_services_ready: true, phase: 1 },
    read_auth_session: null,
    get_game_installation: { state: "NOT_INSTALLED", installPath: null, installedVersion: null,
      executablePath: null, requiredBytes: null, availableBytes: null, message: null },
  };
  let nextListener = 1;
  window.__VELDRIN_HOST__ = {
    invoke(name) {
      return name in answers ? Promise.resolve(answers[name]) : Promise.reject("Command " + name + " not found");
    },
    listen() { return Promise.resolve(nextListener++); },
    unlisten() { return Promise.resolve(); },
  };
  addEventListener("load", () => {
    (async () => {
${marksScript}
    })().then(
      (marks) => fetch("/__bench/marks", { method: "POST", body: JSON.stringify(marks) }),
      (error) => fetch("/__bench/marks", { method: "POST", body: JSON.stringify(String(error)) }));
  });
})();
`;

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

// As the page tests' server: an asset when the path names one, else the same path as a page or
// folder page, else the entry document.
function resolveAsset(requestUrl) {
  let path = requestUrl.split(/[?#]/, 1)[0].replace(/\/$/, "");
  path = decodeURIComponent(path).replace(/^\//, "") || "index.html";
  for (const candidate of [path, `${path}.html`, `${path}/index.html`, "index.html"]) {
    const file = normalize(join(dist, candidate));
    if (file.startsWith(dist + "/") && existsSync(file) && statSync(file).isFile()) return file;
  }
  return join(dist, "index.html");
}

let chromium;
let profile;
function end(status) {
  if (chromium && chromium.exitCode === null) {
    // The whole group: Chromium's zygotes and renderers with it.
    try {
      process.kill(-chromium.pid, "SIGKILL");
    } catch {}
  }
  if (profile) rmSync(profile, { recursive: true, force: true });
  process.exit(status);
}
process.on("SIGTERM", () => end(0));
process.on("SIGINT", () => end(0));

const ns = () => Math.round((performance.timeOrigin + performance.now()) * 1e6);

const server = createServer((request, response) => {
  if (request.method === "POST" && request.url === "/__bench/marks") {
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      response.writeHead(204).end();
      const marks = JSON.parse(body);
      if (!Array.isArray(marks)) {
        console.error(`chromium: ${marks}`);
        end(1);
      }
      if (mode === "idle") {
        console.log(`pid ${chromium.pid}`);
        return;
      }
      const [painted, checked, answered] = marks.map((ms) => Math.round(ms * 1e6));
      console.log(`painted ${painted}\nchecked ${checked}\nanswered ${answered}`);
      end(0);
    });
    return;
  }
  if (request.url === "/__bench/native.js") {
    response.writeHead(200, { "Content-Type": "text/javascript" }).end(native);
    return;
  }
  const file = resolveAsset(request.url ?? "/");
  let body = readFileSync(file);
  if (file.endsWith("index.html")) {
    body = body.toString().replace("<head>", '<head><script src="/__bench/native.js"></script>');
  }
  response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
  response.end(body);
});
server.listen(Number(portArgument), "127.0.0.1", () => {
  profile = mkdtempSync(join(tmpdir(), "veldrin-bench-chromium."));
  const args = [
    `--app=http://127.0.0.1:${portArgument}/`,
    `--user-data-dir=${profile}`,
    "--window-size=1440,900",
    ...chromiumFlags().filter((flag) => drawing === "no-gpu" || flag !== "--disable-gpu"),
  ];
  if (mode === "sign-in") console.log(`started ${ns()}`);
  chromium = spawn(CHROMIUM, args, { stdio: ["ignore", "ignore", "ignore"], detached: true });
  chromium.on("exit", () => {
    console.error("chromium: the window ended before its marks");
    end(1);
  });
});
setTimeout(() => {
  if (mode === "sign-in") {
    console.error("chromium: no marks within 60 s");
    end(1);
  }
}, 60_000);
