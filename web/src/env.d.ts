// Replaced at build time from the native build's settings (vite.config.ts).
declare const __VELDRIN_VERSION__: string;
declare const __VELDRIN_API_BASE__: string;
