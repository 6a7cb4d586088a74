import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'warn',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  // One way to the backend: page code writes records through the store's entity interface and reaches the backend
  // for what is online by nature through the remote-action port (backend/remoteActions.ts), never through the
  // backend client itself. Tests may build clients of their own.
  {
    files: ['**/*.{ts,tsx}'],
    ignores: ['store/**', 'backend/**', '**/*.test.{ts,tsx}', '**/testing/**'],
    rules: {
      'no-restricted-imports': ['error', {
        patterns: [
          { group: ['**/backend/client', '**/backend/client.ts'], message: 'Write records through the entity interface (store/appClient) and call the backend through backend/remoteActions.' },
          { group: ['**/store/appClient', '**/store/appClient.ts'], importNames: ['supabase'], message: 'Call the backend through backend/remoteActions.' },
          { group: ['@supabase/*'], allowTypeImports: true, message: 'Call the backend through backend/remoteActions.' },
        ],
      }],
    },
  },
  {
    files: ['e2e/**/*.mjs', '*.config.{js,ts}', 'scripts/**/*.mjs'],
    languageOptions: { globals: { ...globals.node } },
  },
);
