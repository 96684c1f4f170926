// The browser tests' harness: Debian's chromium (/usr/bin/chromium, or
// QYX_CHROMIUM), headless with a fresh profile, driven by playwright-core
// from web/node_modules (which downloads no browser), and a static server
// on the loopback interface that serves the checkout, as any static host
// would serve the page.
//
//   const { server, browser } = await start();
//   const page = await browser.newPage();
//   await page.goto(server.url('web/index.html'));
//   ...
//   await stop();
import { createRequire } from 'node:module';
import { createServer } from 'node:http';
import { mkdtempSync, rmSync } from 'node:fs';
import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

const require = createRequire(join(repoRoot, 'web', 'package.json'));
const { chromium } = require('playwright-core');

export const chromiumPath = process.env.QYX_CHROMIUM || '/usr/bin/chromium';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.toml': 'text/plain; charset=utf-8',
  '.yag': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};

// An empty page of the server's own, for tests that need only a document
// to load the engine into.
const kBlankPath = '/__blank.html';
const kBlank = '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>blank</title></head><body></body></html>';

// Serves the files under `root` on 127.0.0.1 at a port of the system's
// choosing; nothing outside `root` is served. `requests`, when given, is an
// array to which each request served is added as it is answered: { path,
// status, bytes } (bytes: the body's length, uncompressed).
export async function startServer(root = repoRoot, { requests } = {}) {
  const base = resolve(root);
  const server = createServer(async (request, response) => {
    let path = null;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      // answered below as not found
    }
    if (requests) {
      const end = response.end.bind(response);
      response.end = (body) => {
        requests.push({ path, status: response.statusCode, bytes: body ? Buffer.byteLength(body) : 0 });
        return end(body);
      };
    }
    try {
      if (path === null) throw new Error('not a path');
      if (path === kBlankPath) {
        response.writeHead(200, { 'content-type': kTypes['.html'] });
        response.end(kBlank);
        return;
      }
      const file = normalize(join(base, path));
      if (file !== base && !file.startsWith(base + sep)) throw new Error('outside');
      const info = await stat(file);
      const target = info.isDirectory() ? join(file, 'index.html') : file;
      const body = await readFile(target);
      response.writeHead(200, {
        'content-type': kTypes[extname(target)] || 'application/octet-stream',
        'cache-control': 'no-store',
      });
      response.end(body);
    } catch {
      response.writeHead(404, { 'content-type': 'text/plain' });
      response.end('not found');
    }
  });
  await new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', ok);
  });
  const { port } = server.address();
  const origin = `http://127.0.0.1:${port}`;
  return {
    origin,
    blank: `${origin}${kBlankPath}`,
    url: (relative) => `${origin}/${relative.replace(/^\/+/, '')}`,
    close: () => new Promise((ok) => server.close(ok)),
  };
}

// Chromium headless in a profile of its own, deleted when it is closed; `locale` (a language
// tag, "de-DE") is the language the browser tells its pages, en-US where none is given.
export async function launchBrowser({ locale } = {}) {
  const profile = await mkdtemp(join(tmpdir(), 'qyx-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args,
    viewport: { width: 1280, height: 900 },
    ...(locale ? { locale } : {}),
  });
  return {
    context,
    newPage: () => context.newPage(),
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// The server and the browser together; stop() ends both. `requests`: as
// startServer takes it; `locale`: the browser's language.
export async function start({ locale, requests } = {}) {
  const server = await startServer(repoRoot, { requests });
  let browser;
  try {
    browser = await launchBrowser({ locale });
  } catch (error) {
    await server.close();
    throw error;
  }
  return {
    server,
    browser,
    stop: async () => {
      await browser.close();
      await server.close();
    },
  };
}

// A page with the engine loaded: window.engine, window.engineModule and
// window.runNec (web/engine/nec.js) ready. The engine is the build the
// browser runs, or the one QYX_ENGINE_BUILD names ("simd" or "scalar": the
// suite runs the engine's tests on the scalar build too).
export async function engineOn(browser, server) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(server.blank);
  await page.evaluate(async (build) => {
    const module = await import('/web/engine/engine.js');
    window.engineModule = module;
    window.engine = await module.loadEngine(build ?? undefined);
    window.runNec = (await import('/web/engine/nec.js')).runNec;
    // The build asked for is the one whose lanes the core takes.
    const lanes = { simd: 'simd128', scalar: 'scalar' };
    if (build && window.engine.lanePath !== lanes[build]) {
      throw new Error(`the ${build} build's core takes the ${window.engine.lanePath} path`);
    }
  }, process.env.QYX_ENGINE_BUILD ?? null);
  return { page, errors };
}

// For a test file: the server, the browser and a page with the engine
// loaded, and a scratch folder, all made before its tests and removed after
// them (node:test's before and after).
export function engineSession(before, after, scratchPrefix) {
  const session = {};
  before(async () => {
    session.scratch = mkdtempSync(join(tmpdir(), scratchPrefix));
    session.started = await start();
    ({ page: session.page } = await engineOn(session.started.browser, session.started.server));
  });
  after(async () => {
    if (session.started) await session.started.stop();
    if (session.scratch) rmSync(session.scratch, { recursive: true, force: true });
  });
  return session;
}
