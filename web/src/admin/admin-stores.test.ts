import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../api/api-error";
import type { AdminApi } from "./admin-api";
import { defaultForms, type AdminContent, type AdminForms, type ContentKind } from "./admin-types";
import { createControlCenterStore } from "./control-center-store";
import { createPublishStore } from "./publish-store";

const content: AdminContent = {
  news: [{ id: 1, title: "Patch 0.4.0", slug: "patch-0-4-0", category: "PATCH_NOTES", status: "DRAFT" }],
  gameReleases: [],
  launcherReleases: [],
};

function fakeApi(overrides: Partial<AdminApi> = {}): AdminApi {
  return {
    dashboard: vi.fn(async () => {
      throw new Error("not used");
    }),
    content: vi.fn(async () => content),
    createNews: vi.fn(async () => undefined),
    createGameRelease: vi.fn(async () => undefined),
    createLauncherRelease: vi.fn(async () => undefined),
    setPublished: vi.fn(async () => undefined),
    ...overrides,
  };
}

// Typed values with spaces and every box ticked: nothing may be trimmed or left at a default.
const typed: AdminForms = {
  news: {
    title: " Patch 0.4.0 ",
    slug: "patch-0-4-0",
    category: "EVENTS",
    shortDescription: "Short ",
    content: "Line one\nLine two",
    imageUrl: "",
    featured: true,
    publish: true,
  },
  game: {
    version: "0.4.0",
    downloadUrl: "https://cdn.test/a.zip",
    archiveSize: 42,
    sha256: "a".repeat(64),
    executablePath: "bin/Veldrin.exe",
    publish: true,
  },
  launcher: {
    version: "0.1.8",
    channel: "beta",
    architecture: "aarch64",
    downloadUrl: "https://cdn.test/s.exe",
    signature: "sig",
    releaseNotes: "",
    publish: true,
  },
};

const sender = { news: "createNews", game: "createGameRelease", launcher: "createLauncherRelease" } as const;

describe("saving a form", () => {
  it.each([
    ["news", "Article saved."],
    ["game", "Release saved."],
    ["launcher", "Release saved."],
  ] as const)("a saved %s form is back at its defaults and the list reloads", async (kind: ContentKind, line) => {
    const api = fakeApi();
    const store = createPublishStore(api);
    await store.getState().loadContent("t");
    store.getState().setTab(kind);
    for (const other of ["news", "game", "launcher"] as const) store.getState().setForm(other, typed[other]);
    await store.getState().submit("t");

    expect(api[sender[kind]]).toHaveBeenCalledWith("t", typed[kind]);
    const state = store.getState();
    expect(state.forms).toEqual({ ...typed, [kind]: defaultForms()[kind] });
    expect([state.success, state.error, state.saving]).toEqual([line, null, false]);
    expect(api.content).toHaveBeenCalledTimes(2);
  });

  it.each([
    [new ApiError(409, "An article with this slug already exists."), "An article with this slug already exists."],
    ["plain text", "Unable to save."],
  ])("a refused save (%s) keeps the values and shows %s", async (refusal, message) => {
    const api = fakeApi({ createNews: vi.fn(async () => Promise.reject(refusal)) });
    const store = createPublishStore(api);
    store.getState().setForm("news", typed.news);
    await store.getState().submit("t");
    const state = store.getState();
    expect(state.forms.news).toEqual(typed.news);
    expect([state.error, state.success, state.saving]).toEqual([message, null, false]);
    expect(api.content).not.toHaveBeenCalled();
  });
});

describe("changing a status", () => {
  it("says what changed and reloads; a later failure keeps that line beside the error", async () => {
    let refuse = false;
    const api = fakeApi({
      setPublished: vi.fn(async () => {
        if (refuse) throw "refused";
      }),
    });
    const store = createPublishStore(api);
    await store.getState().changeStatus("t", "game", 3, false);
    expect(store.getState().success).toBe("Moved back to draft.");
    await store.getState().changeStatus("t", "game", 3, true);
    expect(store.getState().success).toBe("Published.");
    expect(api.content).toHaveBeenCalledTimes(2);

    refuse = true;
    await store.getState().changeStatus("t", "news", 1, true);
    const state = store.getState();
    expect([state.error, state.success, state.saving]).toEqual(["Unable to update status.", "Published.", false]);
    expect(api.setPublished).toHaveBeenLastCalledWith("t", "news", 1, true);
  });
});

describe("statistics", () => {
  it("a failed refresh keeps the last snapshot beside its error", async () => {
    const snapshot = { overview: {}, users: {}, downloads: {}, errors: [], versions: {} } as never;
    const dashboard = vi
      .fn()
      .mockResolvedValueOnce(snapshot)
      .mockRejectedValueOnce(new ApiError(503, "Statistics are down."))
      .mockRejectedValueOnce({});
    const store = createControlCenterStore(fakeApi({ dashboard }));
    await store.getState().load("t");
    await store.getState().load("t");
    expect([store.getState().data, store.getState().error, store.getState().loading]).toEqual([
      snapshot,
      "Statistics are down.",
      false,
    ]);
    await store.getState().load("t");
    expect(store.getState().error).toBe("Unable to load administration statistics.");
  });
});
