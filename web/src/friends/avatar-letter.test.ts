import { describe, expect, it } from "vitest";
import { avatarLetter } from "./avatar-letter";

describe("avatarLetter", () => {
  it.each([
    ["demo Player", "D"],
    ["élan", "É"],
    ["\u{1F409} Drake", "\u{1F409}"],
    ["\u{1F44B}\u{1F3FD} Wave", "\u{1F44B}\u{1F3FD}"],
    ["\u{1F468}\u200D\u{1F469}\u200D\u{1F467} Family", "\u{1F468}\u200D\u{1F469}\u200D\u{1F467}"],
    ["\u{1F1F3}\u{1F1F4} Nord", "\u{1F1F3}\u{1F1F4}"],
    ["e\u0301cho", "E\u0301"],
    ["  Spaced", "S"],
    ["", ""],
  ])("%j gives %j", (name, letter) => {
    expect(avatarLetter(name)).toBe(letter);
  });
});
