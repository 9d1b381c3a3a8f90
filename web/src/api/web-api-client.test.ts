import { describe, expect, it, vi } from "vitest";
import { ApiError } from "./api-error";
import { apiBaseFrom, apiBaseProblem } from "./api-base";
import {
  API_NOT_CONFIGURED,
  createWebApiClient,
  NO_ANSWER,
  SERVICE_UNAVAILABLE,
  SERVICE_UNREACHABLE,
} from "./web-api-client";

function answering(status: number, body: string | null) {
  return vi.fn(async () => new Response(body, { status }));
}

async function outcome(promise: Promise<unknown>) {
  try {
    return { data: await promise };
  } catch (error) {
    return error instanceof ApiError ? { status: error.status, message: error.message } : { thrown: error };
  }
}

describe("the request routine", () => {
  const cases: Array<[string, number, string | null, object]> = [
    ["204 gives nothing, even where data is expected", 204, null, { data: undefined }],
    ["success gives the envelope's data", 200, '{"success":true,"data":{"n":1}}', { data: { n: 1 } }],
    ["success at 500 still fails", 500, '{"success":true,"data":{}}', { status: 500, message: SERVICE_UNAVAILABLE }],
    ["success:false without an error object", 200, '{"success":false}', { status: 200, message: SERVICE_UNAVAILABLE }],
    [
      "success:false with a message",
      200,
      '{"success":false,"error":{"message":"Nope."}}',
      { status: 200, message: "Nope." },
    ],
    ["a blank message", 400, '{"success":false,"error":{"message":""}}', { status: 400, message: SERVICE_UNAVAILABLE }],
    [
      "a message that is not text",
      400,
      '{"success":false,"error":{"message":7}}',
      { status: 400, message: SERVICE_UNAVAILABLE },
    ],
    ["an HTML error page", 502, "<html><body>Bad gateway</body></html>", { status: 502, message: SERVICE_UNAVAILABLE }],
    ["an empty body", 200, "", { status: 200, message: SERVICE_UNAVAILABLE }],
    [
      "the error's message on a failing status",
      409,
      '{"success":false,"error":{"message":"Taken."}}',
      { status: 409, message: "Taken." },
    ],
  ];
  it.each(cases)("%s", async (_name, status, body, expected) => {
    const client = createWebApiClient({ baseUrl: "https://api.test", fetch: answering(status, body) });
    expect(await outcome(client.get("/api/x"))).toEqual(expected);
  });

  const cutOff = () =>
    ({ status: 200, text: () => Promise.reject(new TypeError("network error")) }) as unknown as Response;
  it.each([
    ["WebKit's failed fetch", () => Promise.reject(new TypeError("Load failed"))],
    ["Chromium's failed fetch", () => Promise.reject(new TypeError("Failed to fetch"))],
    ["a body cut off on the way", async () => cutOff()],
  ])("%s says the service could not be reached", async (_name, send) => {
    const client = createWebApiClient({ baseUrl: "https://api.test", fetch: vi.fn(send) as unknown as typeof fetch });
    expect(await outcome(client.get("/api/x"))).toEqual({ status: NO_ANSWER, message: SERVICE_UNREACHABLE });
  });

  it("passes other failures of the engine through unchanged", async () => {
    const aborted = new DOMException("The operation was aborted.", "AbortError");
    const client = createWebApiClient({ baseUrl: "https://api.test", fetch: vi.fn(() => Promise.reject(aborted)) });
    expect(await outcome(client.get("/api/x"))).toEqual({ thrown: aborted });
  });

  it("sends nothing at all without a configured API", async () => {
    const fetch = vi.fn();
    const client = createWebApiClient({ baseUrl: "", fetch });
    expect(client.configured).toBe(false);
    expect(await outcome(client.post("/api/auth/login", {}))).toEqual({ status: 503, message: API_NOT_CONFIGURED });
    expect(fetch).not.toHaveBeenCalled();
  });

  it("sends JSON with our own Accept and Content-Type, no cookies", async () => {
    const fetch = answering(200, '{"success":true,"data":null}');
    const client = createWebApiClient({ baseUrl: apiBaseFrom("https://api.test/"), fetch });
    await client.patch(
      "/api/user/profile",
      { displayName: "A" },
      { accept: "text/html", "content-type": "text/plain", Authorization: "Bearer t" },
    );
    expect(fetch).toHaveBeenCalledWith("https://api.test/api/user/profile", {
      method: "PATCH",
      headers: { Authorization: "Bearer t", Accept: "application/json", "Content-Type": "application/json" },
      credentials: "omit",
      body: '{"displayName":"A"}',
    });
    await client.get("/api/health");
    expect(fetch).toHaveBeenLastCalledWith("https://api.test/api/health", {
      method: "GET",
      headers: { Accept: "application/json" },
      credentials: "omit",
    });
  });
});

describe("the API base address", () => {
  it.each([
    ["", null],
    ["https://api.veldrin.example", null],
    ["https://api.veldrin.example/v1", null],
    ["http://127.0.0.1:8080", null],
    ["http://localhost:8080", null],
    ["http://[::1]:8080", null],
    ["http://api.veldrin.example", "refused"],
    ["http://127.0.0.1.example.com", "refused"],
    ["ftp://127.0.0.1", "refused"],
    ["https://user:pw@api.example", "refused"],
    ["not a url", "refused"],
  ])("%s", (base, expected) => {
    expect(apiBaseProblem(base) === null ? null : "refused").toBe(expected);
  });

  it("loses one trailing slash", () => {
    expect(apiBaseFrom(" https://a.test/ ")).toBe("https://a.test");
    expect(apiBaseFrom("https://a.test//")).toBe("https://a.test/");
  });
});
