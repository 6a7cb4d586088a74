// A new front-end build must not pull the page scripts from under a tab opened on the one before: the real
// tools/build-web.sh runs in a scratch checkout whose bundler is a stand-in (an `npx` first on the PATH that
// writes a small build with hashed page scripts, emptying its output folder first as vite does), and web/dist,
// which the local backend serves, keeps the scripts of the last three builds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const root = resolve(import.meta.dirname, '..');

// `npx vite build [--outDir DIR] [--emptyOutDir]`: empties the folder (../dist from web/ unless told) and writes
// index.html naming this build's page script, the script, a font every build shares and a static file.
const FAKE_NPX = `#!/usr/bin/env bash
set -euo pipefail
out=../dist
while [ $# -gt 0 ]; do
  case "$1" in --outDir) out=$2; shift 2 ;; *) shift ;; esac
done
build=$(cat "$BUILD_NAME_FILE")
rm -rf "$out"
mkdir -p "$out/assets"
echo "<script type=module src=./assets/index-$build.js></script>" > "$out/index.html"
echo "import('./page-$build.js')" > "$out/assets/index-$build.js"
echo "export default '$build'" > "$out/assets/page-$build.js"
echo "font" > "$out/assets/font-shared.woff2"
echo "logo" > "$out/logo.png"
`;

function scratchCheckout() {
  const checkout = mkdtempSync(join(tmpdir(), 'tourvane-build-web-'));
  for (const folder of ['tools', 'deploy', 'web/public', 'bin']) mkdirSync(join(checkout, folder), { recursive: true });
  for (const name of ['build-web.sh', 'install-web-build.sh']) copyFileSync(join(root, 'tools', name), join(checkout, 'tools', name));
  copyFileSync(join(root, 'deploy/defaults.env'), join(checkout, 'deploy/defaults.env'));
  writeFileSync(join(checkout, 'bin/npx'), FAKE_NPX);
  chmodSync(join(checkout, 'bin/npx'), 0o755);
  return checkout;
}

test('web/dist keeps the page scripts of the last three builds, and index.html names the newest', (t) => {
  const checkout = scratchCheckout();
  t.after(() => rmSync(checkout, { recursive: true, force: true }));
  const nameFile = join(checkout, 'build-name');
  const build = (name) => {
    writeFileSync(nameFile, name);
    // A changed source, so that the script does not skip the build as up to date.
    writeFileSync(join(checkout, 'web/public/main.ts'), `// ${name}\n`);
    execFileSync('bash', [join(checkout, 'tools/build-web.sh')], {
      cwd: checkout,
      env: { ...process.env, PATH: `${join(checkout, 'bin')}:${process.env.PATH}`, BUILD_NAME_FILE: nameFile },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
  };
  const dist = (file) => join(checkout, 'web/dist', file);

  build('one');
  build('two');
  // A tab opened on the first build still loads its page script; a new tab gets the second build.
  for (const file of ['assets/index-one.js', 'assets/page-one.js', 'assets/page-two.js', 'assets/font-shared.woff2', 'logo.png']) {
    assert.ok(existsSync(dist(file)), `${file} is served`);
  }
  assert.match(readFileSync(dist('index.html'), 'utf8'), /index-two\.js/);

  build('three');
  assert.ok(existsSync(dist('assets/page-one.js')), 'three builds are kept');
  build('four');
  assert.ok(!existsSync(dist('assets/page-one.js')), 'the fourth build before the newest is gone');
  assert.ok(!existsSync(dist('assets/index-one.js')));
  for (const kept of ['two', 'three', 'four']) assert.ok(existsSync(dist(`assets/page-${kept}.js`)), `the build ${kept} is kept`);
  assert.ok(existsSync(dist('assets/font-shared.woff2')), 'a file every build shares stays');
  assert.ok(!existsSync(join(checkout, '.local/web-build-next')), 'the staging folder is gone');
});
