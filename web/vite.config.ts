import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// Deployment settings reach the front end as TOURVANE_* variables at build time
// (see deploy/defaults.env and the Makefile); nothing else from the environment is exposed.
export default defineConfig({
  root: 'public',
  publicDir: false,
  envDir: '..',
  envPrefix: 'TOURVANE_',
  plugins: [react(), tailwindcss()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    // The desktop shell serves these files from inside the executable; relative asset paths
    // keep them valid under both tourvane://localhost/ and a plain web server.
    assetsDir: 'assets',
    sourcemap: false,
  },
  base: './',
  server: { host: '127.0.0.1', port: 5173, strictPort: true, fs: { allow: ['..'] } },
});
