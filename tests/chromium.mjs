// How every test starts Debian's Chromium: headless, and without the work of its own that it
// would do in the background (updates, sync, first-run pages).
export const CHROMIUM_ARGS = [
  "--headless=new",
  "--no-sandbox",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
