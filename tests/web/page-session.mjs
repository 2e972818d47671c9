// The set-up the page test files share: one browser per test file, a fresh page per test.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { launchBrowser, openPage } from './harness.mjs';

// Call at the top of a test file: the browser opens before its first test and closes after
// its last.
export function useBrowser() {
  const session = {
    browser: undefined,
    open: (options) => openPage(session.browser, options),
    // Runs body on a fresh page and fails on any script error the page reported.
    withPage: async (options, body) => {
      const ui = await session.open(options);
      try {
        await body(ui);
        assert.deepEqual(ui.errors.map(String), [], 'no script errors in the page');
      } finally {
        await ui.close();
      }
    },
  };
  before(async () => {
    session.browser = await launchBrowser();
  });
  after(async () => {
    await session.browser?.close();
  });
  return session;
}
