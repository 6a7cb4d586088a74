// Every unit test gets a fresh in-memory IndexedDB, as the browser store expects one.
import 'fake-indexeddb/auto';

// Waiting for something on screen allows a loaded machine (parallel suites, a build) more than the default second;
// a test that waits for something that never comes still fails.
import { configure } from '@testing-library/react';

configure({ asyncUtilTimeout: 5000 });
