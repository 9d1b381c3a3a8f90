// Types of chromium-flags.mjs, for the page's TypeScript tests.
export declare const CHROMIUM: string;
export declare function chromiumFlags(): string[];
