import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { cpSync } from 'node:fs';
import { resolve } from 'node:path';

// Static folders served under their own path in the built front end (the page root is public/, which
// has no separate static folder): the stage-plot icon library is fetched as "/stageplot-icons/…"; the
// icon files sit at the root beside index.html.
const STATIC_FOLDERS = ['stageplot-icons'];
const STATIC_FILES = ['apple-touch-icon.png', 'logo.png', 'pwa-192x192.png', 'pwa-512x512.png'];
function copyStaticFolders(): Plugin {
  let outDir = '';
  return {
    name: 'tourvane-static-folders',
    apply: 'build',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
    },
    closeBundle() {
      for (const folder of STATIC_FOLDERS) cpSync(resolve(__dirname, 'public', folder), resolve(outDir, folder), { recursive: true });
      for (const file of STATIC_FILES) cpSync(resolve(__dirname, 'public', file), resolve(outDir, file));
    },
  };
}

// Fonts the PDFs embed that come from the system's font packages (tools/debian-packages.txt).
export const SYSTEM_FONT_ALIAS = { '@system-fonts': '/usr/share/fonts/truetype' };

// Deployment settings reach the front end as TOURVANE_* variables at build time
// (see deploy/defaults.env and the Makefile); nothing else from the environment is exposed.
export default defineConfig({
  root: 'public',
  publicDir: false,
  envDir: '..',
  envPrefix: 'TOURVANE_',
  plugins: [react(), tailwindcss(), copyStaticFolders()],
  resolve: { alias: SYSTEM_FONT_ALIAS },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    // The desktop shell serves these files from inside the executable; relative asset paths
    // keep them valid under both tourvane://localhost/ and a plain web server.
    assetsDir: 'assets',
    sourcemap: false,
  },
  base: './',
  server: { host: '127.0.0.1', port: 5173, strictPort: true, fs: { allow: ['..', SYSTEM_FONT_ALIAS['@system-fonts']] } },
});
