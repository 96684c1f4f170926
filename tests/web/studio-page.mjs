// Opens QYX Studio in headless chromium for the page's tests: the project served by a loopback
// static server of the test's own, a fresh browser profile per launch.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { join, dirname, normalize, extname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.md': 'text/plain', '.toml': 'text/plain', '.yag': 'text/plain' };

function serve() {
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^([/\\])+/, '');
    if (path.startsWith('..')) { res.writeHead(403).end(); return; }
    try {
      const body = await readFile(join(root, path));
      res.writeHead(200, { 'content-type': TYPES[extname(path)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function chromiumPath() {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const p = join(dir, 'chromium');
    if (existsSync(p)) return p;
  }
  return '/usr/bin/chromium';
}

export async function launch() {
  if (!existsSync(join(root, 'web', 'examples.js'))) execFileSync(join(root, 'scripts', 'web-examples'));
  const server = await serve();
  const profile = mkdtempSync(join(tmpdir(), 'qyx-studio-test-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, { executablePath: chromiumPath(), args,
    headless: true, acceptDownloads: true, viewport: { width: 1400, height: 900 } });
  const url = `http://127.0.0.1:${server.address().port}/web/index.html`;
  return {
    context, url,
    async close() {
      await context.close();
      server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page of the studio, ready: the engine loaded and the first design drawn.
export async function openStudio(browser, { viewport } = {}) {
  const page = await browser.context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  page.errors = errors;
  await page.goto(browser.url);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  return page;
}

// Resolves after the page's next redraw (an update of every view).
export function nextUpdate(page) {
  return page.evaluate(() => new Promise(resolve =>
    document.addEventListener('studio-updated', e => resolve(e.detail), { once: true })));
}

export async function loadExample(page, name) {
  await page.selectOption('#example-select', name);
  const done = page.evaluate(() => new Promise(resolve =>
    document.addEventListener('studio-updated', e => resolve(e.detail), { once: true })));
  await page.click('#example-load');
  // a working design with changes makes the page ask first
  const asked = await Promise.race([done.then(() => false),
    page.waitForSelector('#ask[open]', { state: 'visible' }).then(() => true)]);
  if (asked) { await page.click('#ask-yes'); await done; }
}

export const tomlOf = page => page.evaluate(() => window.qyxStudio.engine.toToml(window.qyxStudio.store.design));
