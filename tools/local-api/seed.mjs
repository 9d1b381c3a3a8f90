// The deterministic starting data: every reset returns to exactly this.

export const DEMO_ACCOUNTS = Object.freeze([
  Object.freeze({
    id: "user-1",
    username: "demo_player",
    displayName: "Demo Player",
    email: "player@veldrin.test",
    password: "VeldrinDemo2026",
    role: "PLAYER",
  }),
  Object.freeze({
    id: "user-2",
    username: "demo_admin",
    displayName: "Demo Admin",
    email: "admin@veldrin.test",
    password: "VeldrinAdmin2026",
    role: "ADMIN",
  }),
]);

// Newest first. The featured article is not the newest, so the dashboard's
// "first featured, else first" choice is visible in the demo.
export const SEED_NEWS = Object.freeze([
  {
    id: 108,
    category: "PATCH_NOTES",
    title: "Patch 1.4.2: Stormfront balance",
    shortDescription: "Storm casters lose some burst, shield bearers gain sustain, and queue times drop.",
    content:
      "Balance\n- Storm Lance damage reduced from 140 to 126.\n- Bulwark now restores 4% health per blocked hit.\n\nFixes\n- Chat no longer renders <b>tags</b> as formatting.\n- The Ashen Coast ferry no longer leaves without its passengers.",
    imageUrl: null,
    featured: false,
    publishedAt: "2026-03-12T16:00:00.000Z",
  },
  {
    id: 107,
    category: "NEWS",
    title: "The Ashen Coast opens",
    shortDescription: "A new region of cinder beaches and drowned ruins is open to every player.",
    content:
      "The Ashen Coast is live.\n\nTravel from Harrowgate by ferry, explore six new zones and face the Cinder Warden at the end of the shore road.",
    imageUrl: null,
    featured: true,
    publishedAt: "2026-03-05T15:00:00.000Z",
  },
  {
    id: 106,
    category: "EVENTS",
    title: "Festival of Lanterns",
    shortDescription: "Light the harbour for two weeks of races, puzzles and lantern rewards.",
    content:
      "From March 1 to March 14 the harbour of Harrowgate hosts the Festival of Lanterns.\n\nDaily races and riddles award lantern tokens, traded for cosmetic lanterns and a festival title.",
    imageUrl: "",
    featured: false,
    publishedAt: "2026-02-26T12:00:00.000Z",
  },
  {
    id: 105,
    category: "MAINTENANCE",
    title: "Scheduled maintenance on March 2",
    shortDescription: "All realms are offline from 06:00 to 09:00 UTC for hardware upgrades.",
    content:
      "All realms will be offline on March 2 from 06:00 to 09:00 UTC.\n\nThe launcher stays usable; sign-in resumes when the realms return.",
    imageUrl: null,
    featured: false,
    publishedAt: "2026-02-24T09:30:00.000Z",
  },
  {
    id: 104,
    category: "PATCH_NOTES",
    title: "Patch 1.4.1: hotfix",
    shortDescription: "Fixes a crash when entering the Tidebreak vault with a full inventory.",
    content: "Fixes\n- Entering the Tidebreak vault with a full inventory no longer closes the game.\n- Mount speed is restored after a zone change.",
    imageUrl: null,
    featured: false,
    publishedAt: "2026-02-18T18:00:00.000Z",
  },
  {
    id: 103,
    category: "NEWS",
    title: "Developer diary: building the Ashen Coast",
    shortDescription: "The world team explains how a burnt shoreline became a region of its own.",
    content:
      "It started with a single sketch of a black beach under a red sky.\n\nIn this diary the world team walks through the ruins, the tides and the music of the coming region.",
    imageUrl: null,
    featured: false,
    publishedAt: "2026-02-10T14:00:00.000Z",
  },
  {
    id: 102,
    category: "EVENTS",
    title: "Winter Trials results",
    shortDescription: "The champions of the Winter Trials and the rewards on their way.",
    content: "Over 40,000 teams entered the Winter Trials.\n\nRewards are delivered to every participant's mailbox by February 6.",
    imageUrl: null,
    featured: false,
    publishedAt: "2026-01-30T17:00:00.000Z",
  },
  {
    id: 101,
    category: "PATCH_NOTES",
    title: "Patch 1.4.0: the Tidebreak update",
    shortDescription: "The Tidebreak vault, a new crafting tier and a reworked talent screen.",
    content:
      "New\n- The Tidebreak vault, a six-player challenge.\n- Crafting tier 5 with tidal materials.\n\nChanged\n- The talent screen shows every path at once.",
    imageUrl: null,
    featured: false,
    publishedAt: "2026-01-20T16:00:00.000Z",
  },
].map((article) => Object.freeze(article)));
