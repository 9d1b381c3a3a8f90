import { describe, expect, it } from "vitest";
import type { WebApiClient } from "../api/web-api-client";
import { createAdminApi } from "./admin-api";
import { barWidth, grouped, statusAction } from "./admin-rules";

describe("figures", () => {
  it.each([
    [0, "0"],
    [999, "999"],
    [12_345, "12,345"],
    [1_234_567, "1,234,567"],
  ])("%d is written %s", (value, text) => {
    expect(grouped(value)).toBe(text);
  });

  // A width the engine cannot read would leave the bar at full width.
  it.each([
    [120, "100%"],
    [100, "100%"],
    [42.5, "42.5%"],
    [0, "0%"],
    [-5, "0%"],
    [Number.NaN, "0%"],
  ])("a bar of %d is %s wide", (percent, width) => {
    expect(barWidth(percent)).toBe(width);
  });
});

describe("status changes", () => {
  function recordingApi() {
    const calls: Array<{ path: string; body: unknown; headers: unknown }> = [];
    const api = {
      configured: true,
      post: async (path: string, body: unknown, headers: unknown) => {
        calls.push({ path, body, headers });
        return undefined;
      },
    } as unknown as WebApiClient;
    return { admin: createAdminApi(api), calls };
  }

  it.each([
    ["PUBLISHED", "Move to draft", "/api/admin/content/news/7/unpublish"],
    ["DRAFT", "Publish now", "/api/admin/content/news/7/publish"],
    ["ARCHIVED", "Publish now", "/api/admin/content/news/7/publish"],
    ["published", "Publish now", "/api/admin/content/news/7/publish"],
    ["", "Publish now", "/api/admin/content/news/7/publish"],
  ])("an entry %j offers %s and sends %s", async (status, label, path) => {
    const { admin, calls } = recordingApi();
    const action = statusAction(status);
    expect(action.label).toBe(label);
    await admin.setPublished("token-1", "news", 7, action.publish);
    expect(calls).toEqual([{ path, body: {}, headers: { Authorization: "Bearer token-1" } }]);
  });

  it("an id from the API is encoded in the path", async () => {
    const { admin, calls } = recordingApi();
    await admin.setPublished("t", "game", "a/b?c", true);
    expect(calls[0]!.path).toBe("/api/admin/content/game/a%2Fb%3Fc/publish");
  });
});
