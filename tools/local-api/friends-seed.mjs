// The seeded friend graph around the demo player: every reset returns to exactly this.
// The other players here cannot sign in; the demo accounts can, and are friends of each other.
import { DEMO_ACCOUNTS } from "./seed.mjs";

const [PLAYER, ADMIN] = DEMO_ACCOUNTS;

export const SEED_PLAYERS = Object.freeze(
  [
    { id: "seed-aria", username: "aria_storm", displayName: "Aria Stormwind", presence: "ONLINE" },
    { id: "seed-brann", username: "brann", displayName: "Brann Ashford", presence: "IN_GAME" },
    { id: "seed-kaela", username: "kaela_moss", displayName: "Kaela Moss", presence: "AWAY" },
    { id: "seed-tobin", username: "tobin_reed", displayName: "Tobin Reed", presence: "OFFLINE" },
    { id: "seed-mira", username: "mira_vale", displayName: "Mira Vale", presence: "IN_LAUNCHER" },
    { id: "seed-oren", username: "oren_black", displayName: "Oren Blackwood", presence: "ONLINE" },
    { id: "seed-sela", username: "sela_frost", displayName: "Sela Frost", presence: "DOWNLOADING" },
    // Known to no one yet, so a demo can add her.
    { id: "seed-lyra", username: "lyra_vance", displayName: "Lyra Vance", presence: "ONLINE" },
  ].map((player) => Object.freeze(player)),
);

const at = (minute) => new Date(Date.UTC(2026, 2, 14, 19, minute)).toISOString();

export function seedFriendGraph() {
  const messages = [
    ["seed-aria", PLAYER.id, "Are you coming to the Ashen Coast raid tonight?", true],
    [PLAYER.id, "seed-aria", "Yes, once the patch has finished downloading.", true],
    ["seed-aria", PLAYER.id, "Great, we start at 20:00 by the ferry.", false],
    ["seed-aria", PLAYER.id, "Bring storm resist potions!", false],
    ["seed-brann", PLAYER.id, "Queue for the Tidebreak vault later?", false],
    ["seed-kaela", PLAYER.id, "Thanks for the help with the crafting quest.", true],
    [PLAYER.id, "seed-kaela", "Any time.", true],
  ].map(([senderId, recipientId, body, read], index) => ({
    id: `message-${index + 1}`,
    senderId,
    recipientId,
    body,
    createdAt: at(index * 3),
    read,
  }));
  return {
    people: SEED_PLAYERS.map((player) => ({ ...player })),
    // Pairs in the order they became friends, which is the order of the friends list.
    friendships: [
      [PLAYER.id, "seed-aria"],
      [PLAYER.id, "seed-brann"],
      [PLAYER.id, "seed-kaela"],
      [PLAYER.id, "seed-tobin"],
      [PLAYER.id, ADMIN.id],
    ],
    requests: [
      { id: "request-1", fromId: "seed-mira", toId: PLAYER.id },
      { id: "request-2", fromId: "seed-oren", toId: PLAYER.id },
      { id: "request-3", fromId: PLAYER.id, toId: "seed-sela" },
    ],
    messages,
    nextRequestNumber: 4,
    nextMessageNumber: messages.length + 1,
  };
}
